#pragma once
// Number and truth values read from text, the way the wire tolerates them: surrounding
// blanks and a leading "+" are accepted; text that is not a whole number of the member's
// kind reads as 0 (false), never as a fault.

#include <cstdint>
#include <string>
#include <string_view>

namespace wire::detail {

std::string_view TrimBlank(std::string_view text);
// 0 when the text is not an integer or lies outside [min, max].
int64_t ParseLenientInteger(std::string_view text, int64_t min, int64_t max);
// 0 when the text is not a finite real.
double ParseLenientReal(std::string_view text);
// true only for "true" in any case.
bool ParseLenientBool(std::string_view text);
// The float's shortest decimal form widened to double, so 0.3f travels as 0.3 and not as
// 0.30000001192092896.
double FloatToWireDouble(float value);
// Shortest round-trip text of a real.
std::string RealToText(double value);

}  // namespace wire::detail
