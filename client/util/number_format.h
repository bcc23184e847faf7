// Number to text in the formats the game's UI and reports use.
//
// The formats follow the conventions the designers wrote their texts against: "F2"/"F4"
// (fixed decimals), "D2" (zero-padded integers), the general format (at most 15 significant
// digits, exponent form only for very small or very large values) and custom patterns such as
// "###,###" and "#0.00". The decimal point is always "." and the group separator ",", whatever
// the machine's locale.
//
// Rounding works on the exact binary value, halves away from zero: 1.005f is really
// 1.00499999..., so "F2" writes 1.00. Custom patterns first round a double to 15 significant
// digits, which keeps 0.1 + 0.2 from showing its binary noise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class NumberFormat {
 public:
  // Fixed point with exactly `decimals` digits after the point ("F2" is Fixed(v, 2)). A value
  // that rounds to zero is written without a minus sign.
  static std::string Fixed(double value, int decimals);
  static std::string Fixed(std::int64_t value, int decimals);

  // At most `significant` significant digits, trailing zeros dropped; the exponent form
  // ("1.5E-05", "1E+15") when the decimal exponent is -5 or below, or at least `significant`.
  // NaN and the infinities are "NaN", "Infinity" and "-Infinity".
  static std::string General(double value, int significant = 15);

  // The fewest significant digits that read back as the same value, written with the general
  // format's rules; what "{0}" shows for a float or double argument with no format.
  static std::string Shortest(double value);
  static std::string Shortest(float value);

  // Integer with at least `digits` digits, zeros in front, minus sign before them ("D2").
  static std::string Decimal(std::int64_t value, int digits);

  // A custom pattern of "0" (digit always written), "#" (digit written when significant),
  // "." (decimal point), "," between digit placeholders (group by thousands), and literal
  // text (quoted with ' or ", or escaped with \). Like the UI's source format, "###,###"
  // writes nothing at all for 0.
  static std::string Custom(double value, std::string_view pattern);
  static std::string Custom(std::int64_t value, std::string_view pattern);

  // Applies a standard ("F2", "D2", "G", "N0", ...) or custom format specifier. An empty
  // specifier gives the general format for reals and the plain decimal for integers.
  static std::string Apply(double value, std::string_view specifier);
  static std::string Apply(std::int64_t value, std::string_view specifier);
};
