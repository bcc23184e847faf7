#pragma once
// URL escaping shared by the client's requests and the servers' form readers. Both sides of
// the report signature escape values the same way, so the set kept unescaped is fixed here:
// letters, digits and "-_.~"; every other byte is "%XX" with upper-case digits, and a space
// is "%20", never "+".

#include <string>
#include <string_view>

#include "client/net/wire/wire_types.h"

namespace wire {

// Request parameters in the order they were added.
using ParamMap = OrderedMap<std::string>;

class UrlCodec {
 public:
  static std::string Encode(std::string_view text);
  // Form-style decoding: "+" is a space, "%XX" a byte; a malformed escape is kept as it is.
  static std::string Decode(std::string_view text);
  // key=value pairs joined by "&", key and value each encoded.
  static std::string EncodeForm(const ParamMap& params);
  // Reads an application/x-www-form-urlencoded body or a query string; a repeated key keeps
  // its first position and its last value.
  static ParamMap DecodeForm(std::string_view body);
};

}  // namespace wire
