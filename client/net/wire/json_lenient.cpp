/*
 * Converts loosely typed text to numbers and truth values, and reals to short decimals, for the
 * JSON reader and writers. Both number parsers trim blanks, drop one plus sign that from_chars
 * would reject, parse, and require every character to be consumed.
 */
#include "client/net/wire/json_lenient.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace wire::detail {

std::string_view TrimBlank(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

int64_t ParseLenientInteger(std::string_view text, int64_t min, int64_t max) {
  text = TrimBlank(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "12abc" and "3.5" leave end short of
  // the text and read as 0.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  if (value < min || value > max) return 0;
  return value;
}

double ParseLenientReal(std::string_view text) {
  text = TrimBlank(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  // from_chars also accepts "inf" and "nan", which become 0 here.
  if (!std::isfinite(value)) return 0;
  return value;
}

bool ParseLenientBool(std::string_view text) {
  text = TrimBlank(text);
  // The length check also keeps std::equal, which bounds only its first range, inside the literal.
  if (text.size() != 4) return false;
  return std::equal(text.begin(), text.end(), "true", [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

double FloatToWireDouble(float value) {
  if (!std::isfinite(value)) return 0;
  char buffer[32];
  // The float overload yields the short digits; widening value first would print
  // 0.30000001192092896 for 0.3f.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return value;
  double wide = value;
  std::from_chars(buffer, end, wide);
  return wide;
}

std::string RealToText(double value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

}  // namespace wire::detail
