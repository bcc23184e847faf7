#pragma once
// Checks both servers make on a decoded form before reading any parameter.

#include <cstddef>
#include <string_view>

#include "client/net/wire/url_codec.h"

namespace server {

// Well-formed UTF-8: no stray continuation byte, overlong form, surrogate or code point past
// U+10FFFF.
bool IsUtf8(std::string_view text);

// Why the form cannot be read one way only, or nullptr when it can: a key given twice (the
// signature would cover one reading of it), or a name or value that is not text. The answer
// never repeats the offending bytes, so it is safe to echo.
const char* FormFault(std::string_view body, const wire::ParamMap& params);

}  // namespace server
