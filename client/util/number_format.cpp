// Number formatting on an exact decimal expansion.
//
// Every format first turns its value into decimal digits (exactly, for doubles, through the C
// library's correctly rounded printf) and then rounds on those digits. Working on text rather
// than on floating-point products keeps the results independent of the machine's rounding of
// intermediate values and makes halves round away from zero the way the UI texts expect.
#include "client/util/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

// value = (negative ? -1 : 1) × 0.d1 d2 d3 … × 10^point; no leading or trailing zero digits,
// so zero is an empty digit string.
struct Digits {
  bool negative = false;
  std::string digits;
  int point = 0;

  bool IsZero() const { return digits.empty(); }

  void Trim() {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    std::size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    digits.erase(0, lead);
    point -= static_cast<int>(lead);
    if (digits.empty()) point = 0;
  }

  // Keeps the first `keep` digits, rounding half away from zero on the next one.
  void KeepDigits(long keep) {
    if (keep >= static_cast<long>(digits.size())) return;
    if (keep < 0) {
      digits.clear();
      point = 0;
      return;
    }
    const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (up) {
      long i = keep - 1;
      while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
        digits[static_cast<std::size_t>(i)] = '0';
        --i;
      }
      if (i >= 0) {
        ++digits[static_cast<std::size_t>(i)];
      } else {
        digits.insert(digits.begin(), '1');
        ++point;
      }
    }
    Trim();
  }

  void RoundToFraction(int decimals) { KeepDigits(static_cast<long>(point) + decimals); }
  void RoundToSignificant(int significant) { KeepDigits(significant); }

  // Digit at decimal position `index` counted from the first digit of the expansion; zero
  // outside the stored digits.
  char At(long index) const {
    if (index < 0 || index >= static_cast<long>(digits.size())) return '0';
    return digits[static_cast<std::size_t>(index)];
  }

  // The integer part's digits, empty for a value below 1.
  std::string IntegerDigits() const {
    if (point <= 0) return {};
    std::string out;
    for (long i = 0; i < point; ++i) out += At(i);
    return out;
  }
};

Digits FromInteger(std::int64_t value) {
  Digits d;
  d.negative = value < 0;
  // Through unsigned so the most negative value has a magnitude.
  std::uint64_t magnitude = d.negative ? 0 - static_cast<std::uint64_t>(value)
                                       : static_cast<std::uint64_t>(value);
  d.digits = std::to_string(magnitude);
  d.point = static_cast<int>(d.digits.size());
  d.Trim();
  return d;
}

// Reads "[-]d.ddde[+-]x" as printed by printf or to_chars.
Digits FromScientific(std::string_view text) {
  Digits d;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    d.negative = true;
    ++i;
  }
  for (; i < text.size() && text[i] != 'e'; ++i)
    if (text[i] != '.') d.digits += text[i];
  int exponent = 0;
  if (++i < text.size()) {
    if (text[i] == '+') ++i;
    std::from_chars(text.data() + i, text.data() + text.size(), exponent);
  }
  d.point = exponent + 1;
  d.Trim();
  return d;
}

// The exact decimal expansion of a finite double: 767 significant digits hold any of them.
Digits FromDouble(double value) {
  char buffer[800];
  const int n = std::snprintf(buffer, sizeof buffer, "%.766e", std::fabs(value));
  Digits d = FromScientific(std::string_view(buffer, static_cast<std::size_t>(n)));
  d.negative = std::signbit(value);
  return d;
}

std::string NonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Infinity" : "Infinity";
}

// The general format of already rounded digits: plain when the decimal exponent lies in
// (-5, threshold), else mantissa and "E+dd".
std::string WriteGeneral(const Digits& d, int threshold) {
  if (d.IsZero()) return "0";
  std::string out = d.negative ? "-" : "";
  const int exponent = d.point - 1;
  if (exponent <= -5 || exponent >= threshold) {
    out += d.digits[0];
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + tail;
  }
  std::string integer = d.IntegerDigits();
  out += integer.empty() ? "0" : integer;
  if (static_cast<int>(d.digits.size()) > d.point) {
    out += '.';
    for (long i = d.point; i < static_cast<long>(d.digits.size()); ++i) out += d.At(i);
  }
  return out;
}

std::string WriteFixed(const Digits& d, int decimals, bool grouped) {
  std::string integer = d.IntegerDigits();
  if (integer.empty()) integer = "0";
  std::string out;
  if (d.negative && !d.IsZero()) out += '-';
  if (grouped) {
    for (std::size_t i = 0; i < integer.size(); ++i) {
      if (i > 0 && (integer.size() - i) % 3 == 0) out += ',';
      out += integer[i];
    }
  } else {
    out += integer;
  }
  if (decimals > 0) {
    out += '.';
    for (int i = 0; i < decimals; ++i) out += d.At(static_cast<long>(d.point) + i);
  }
  return out;
}

// One piece of a custom pattern.
struct Token {
  enum Kind { Zero, Hash, Point, Literal } kind;
  std::string text;  // Literal only
};

struct Pattern {
  std::vector<Token> tokens;
  bool grouped = false;
  int scaleThousands = 0;  // commas right before the point divide by 1000 each
  int percent = 0;         // each % multiplies by 100
};

Pattern ParsePattern(std::string_view pattern) {
  Pattern p;
  bool seenPoint = false;
  bool placeholderBefore = false;  // an integer placeholder seen before the pending commas
  int pendingCommas = 0;
  auto flushCommas = [&](bool placeholderFollows) {
    if (pendingCommas == 0) return;
    if (placeholderFollows && placeholderBefore && !seenPoint) p.grouped = true;
    else if (!placeholderFollows && placeholderBefore && !seenPoint) p.scaleThousands += pendingCommas;
    pendingCommas = 0;
  };
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    switch (c) {
      case '0':
      case '#':
        flushCommas(true);
        p.tokens.push_back({c == '0' ? Token::Zero : Token::Hash, {}});
        if (!seenPoint) placeholderBefore = true;
        break;
      case '.':
        flushCommas(false);
        if (!seenPoint) {
          seenPoint = true;
          p.tokens.push_back({Token::Point, {}});
        }
        break;
      case ',':
        ++pendingCommas;
        break;
      case '%':
        flushCommas(false);
        ++p.percent;
        p.tokens.push_back({Token::Literal, "%"});
        break;
      case '\\':
        flushCommas(false);
        if (i + 1 < pattern.size()) p.tokens.push_back({Token::Literal, std::string(1, pattern[++i])});
        break;
      case '\'':
      case '"': {
        flushCommas(false);
        const auto end = pattern.find(c, i + 1);
        const auto stop = end == std::string_view::npos ? pattern.size() : end;
        p.tokens.push_back({Token::Literal, std::string(pattern.substr(i + 1, stop - i - 1))});
        i = stop;
        break;
      }
      default:
        flushCommas(false);
        p.tokens.push_back({Token::Literal, std::string(1, c)});
    }
  }
  flushCommas(false);
  return p;
}

std::string WriteCustom(Digits d, const Pattern& p) {
  d.point += 2 * p.percent - 3 * p.scaleThousands;

  int integerPlaceholders = 0;
  int firstIntegerZero = -1;
  int fractionPlaceholders = 0;
  int lastFractionZero = -1;
  bool inFraction = false;
  for (const Token& t : p.tokens) {
    if (t.kind == Token::Point) inFraction = true;
    if (t.kind != Token::Zero && t.kind != Token::Hash) continue;
    if (!inFraction) {
      if (t.kind == Token::Zero && firstIntegerZero < 0) firstIntegerZero = integerPlaceholders;
      ++integerPlaceholders;
    } else {
      if (t.kind == Token::Zero) lastFractionZero = fractionPlaceholders;
      ++fractionPlaceholders;
    }
  }

  d.RoundToFraction(fractionPlaceholders);

  std::string integer = d.IntegerDigits();
  const int minInteger = firstIntegerZero < 0 ? 0 : integerPlaceholders - firstIntegerZero;
  if (static_cast<int>(integer.size()) < minInteger)
    integer.insert(0, static_cast<std::size_t>(minInteger) - integer.size(), '0');

  // Fraction digits after dropping the trailing zeros that only "#" placeholders hold.
  std::string fraction;
  for (int i = 0; i < fractionPlaceholders; ++i) fraction += d.At(static_cast<long>(d.point) + i);
  while (static_cast<int>(fraction.size()) > lastFractionZero + 1 && !fraction.empty() &&
         fraction.back() == '0')
    fraction.pop_back();

  std::string out;
  if (d.negative && !d.IsZero()) out += '-';

  const int digitCount = static_cast<int>(integer.size());
  auto emitIntegerDigit = [&](int index) {  // index into `integer`
    out += integer[static_cast<std::size_t>(index)];
    const int fromRight = digitCount - 1 - index;
    if (p.grouped && fromRight > 0 && fromRight % 3 == 0) out += ',';
  };

  int integerSeen = 0;
  int fractionSeen = 0;
  inFraction = false;
  for (const Token& t : p.tokens) {
    switch (t.kind) {
      case Token::Literal:
        out += t.text;
        break;
      case Token::Point:
        inFraction = true;
        if (!fraction.empty()) out += '.';
        break;
      case Token::Zero:
      case Token::Hash:
        if (!inFraction) {
          // Placeholder k from the right writes digit k from the right; the leftmost one also
          // writes every digit the pattern has no room for.
          const int fromRight = integerPlaceholders - 1 - integerSeen;
          if (integerSeen == 0) {
            for (int i = 0; i < digitCount - fromRight; ++i) emitIntegerDigit(i);
          } else if (fromRight < digitCount) {
            emitIntegerDigit(digitCount - 1 - fromRight);
          }
          ++integerSeen;
        } else {
          if (fractionSeen < static_cast<int>(fraction.size())) out += fraction[static_cast<std::size_t>(fractionSeen)];
          ++fractionSeen;
        }
        break;
    }
  }
  return out;
}

// A standard specifier is one letter and at most two digits ("F2", "D", "N0").
bool IsStandard(std::string_view specifier, char& letter, int& precision) {
  if (specifier.empty() || specifier.size() > 3) return false;
  const char c = specifier[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  precision = -1;
  if (specifier.size() > 1) {
    precision = 0;
    for (char digit : specifier.substr(1)) {
      if (digit < '0' || digit > '9') return false;
      precision = precision * 10 + (digit - '0');
    }
  }
  letter = static_cast<char>(c & ~0x20);  // upper case
  return true;
}

[[noreturn]] void Unsupported(std::string_view specifier) {
  throw std::invalid_argument("unsupported number format \"" + std::string(specifier) + "\"");
}

}  // namespace

std::string NumberFormat::Fixed(double value, int decimals) {
  if (!std::isfinite(value)) return NonFinite(value);
  Digits d = FromDouble(value);
  d.RoundToFraction(decimals);
  return WriteFixed(d, decimals, false);
}

std::string NumberFormat::Fixed(std::int64_t value, int decimals) {
  return WriteFixed(FromInteger(value), decimals, false);
}

std::string NumberFormat::General(double value, int significant) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (significant < 1) significant = 15;
  Digits d = FromDouble(value);
  d.RoundToSignificant(significant);
  return WriteGeneral(d, significant);
}

std::string NumberFormat::Shortest(double value) {
  if (!std::isfinite(value)) return NonFinite(value);
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  return WriteGeneral(FromScientific(std::string_view(buffer, static_cast<std::size_t>(end - buffer))), 15);
}

std::string NumberFormat::Shortest(float value) {
  if (!std::isfinite(value)) return NonFinite(value);
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  return WriteGeneral(FromScientific(std::string_view(buffer, static_cast<std::size_t>(end - buffer))), 15);
}

std::string NumberFormat::Decimal(std::int64_t value, int digits) {
  const Digits d = FromInteger(value);
  std::string magnitude = d.IntegerDigits();
  if (magnitude.empty()) magnitude = "0";
  if (static_cast<int>(magnitude.size()) < digits)
    magnitude.insert(0, static_cast<std::size_t>(digits) - magnitude.size(), '0');
  return (d.negative ? "-" : "") + magnitude;
}

std::string NumberFormat::Custom(double value, std::string_view pattern) {
  if (!std::isfinite(value)) return NonFinite(value);
  Digits d = FromDouble(value);
  d.RoundToSignificant(15);
  return WriteCustom(d, ParsePattern(pattern));
}

std::string NumberFormat::Custom(std::int64_t value, std::string_view pattern) {
  return WriteCustom(FromInteger(value), ParsePattern(pattern));
}

std::string NumberFormat::Apply(double value, std::string_view specifier) {
  if (specifier.empty()) return General(value);
  char letter;
  int precision;
  if (!IsStandard(specifier, letter, precision)) return Custom(value, specifier);
  switch (letter) {
    case 'F': return Fixed(value, precision < 0 ? 2 : precision);
    case 'N': {
      if (!std::isfinite(value)) return NonFinite(value);
      const int decimals = precision < 0 ? 2 : precision;
      Digits d = FromDouble(value);
      d.RoundToFraction(decimals);
      return WriteFixed(d, decimals, true);
    }
    case 'G': return General(value, precision <= 0 ? 15 : precision);
    case 'R': return Shortest(value);
    default: Unsupported(specifier);
  }
}

std::string NumberFormat::Apply(std::int64_t value, std::string_view specifier) {
  if (specifier.empty()) return Decimal(value, 0);
  char letter;
  int precision;
  if (!IsStandard(specifier, letter, precision)) return Custom(value, specifier);
  switch (letter) {
    case 'D': return Decimal(value, precision < 0 ? 0 : precision);
    case 'F': return Fixed(value, precision < 0 ? 2 : precision);
    case 'N': return WriteFixed(FromInteger(value), precision < 0 ? 2 : precision, true);
    case 'G':
    case 'R': return Decimal(value, 0);
    default: Unsupported(specifier);
  }
}
