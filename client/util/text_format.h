// Composite formatting of the "{0}"-style texts the UI and the store keys are written in:
// "第{0}天", "{0}/{1}", "+{0:###,###}", "{0,6:F2}". A format item is
// {index[,alignment][:format]}; "{{" and "}}" stand for single braces. Text between items is
// copied byte for byte, so Chinese (UTF-8) text passes through untouched; alignment pads by
// characters, not bytes.
//
// A malformed pattern (an unclosed item, an index with no argument, a lone "}") throws
// std::invalid_argument: patterns are the program's own texts, so this is a programming error
// to surface in tests rather than a text to guess at.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// One argument of a composite format, captured by value.
class FormatArg {
 public:
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  FormatArg(T value) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t))
      value_ = static_cast<std::uint64_t>(value);
    else
      value_ = static_cast<std::int64_t>(value);
  }
  FormatArg(bool value) : value_(value) {}
  FormatArg(char value) : value_(std::string(1, value)) {}
  FormatArg(float value) : value_(value) {}
  FormatArg(double value) : value_(value) {}
  FormatArg(std::string value) : value_(std::move(value)) {}
  FormatArg(std::string_view value) : value_(std::string(value)) {}
  FormatArg(const char* value) : value_(std::string(value ? value : "")) {}

  // The argument written with a format specifier (empty for the default text).
  std::string Write(std::string_view specifier) const;

 private:
  std::variant<std::int64_t, std::uint64_t, bool, float, double, std::string> value_;
};

class TextFormat {
 public:
  static std::string Format(std::string_view pattern, std::span<const FormatArg> args);

  template <class... Args>
  static std::string Format(std::string_view pattern, const Args&... args) {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return Format(pattern, std::span<const FormatArg>(list));
  }
};
