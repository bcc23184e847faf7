// Money and count texts of the UI.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "client/util/number_format.h"
#include "client/util/text_format.h"

class FormatUtils {
 public:
  // Two decimals ("F2"): every amount shown in yuan.
  static std::string FormatF2(float value) { return NumberFormat::Fixed(static_cast<double>(value), 2); }
  // Four decimals ("F4"): the final-target panel.
  static std::string FormatF4(float value) { return NumberFormat::Fixed(static_cast<double>(value), 4); }
  // Chip counts: "###,###" from 1000 up, the plain decimal below (0 and negatives included).
  static std::string FormatThousand(std::int32_t value) { return FormatThousand(static_cast<std::int64_t>(value)); }
  static std::string FormatThousand(std::int64_t value);

  // Composite format of the UI's "{0}" texts (see TextFormat).
  template <class... Args>
  static std::string Format(std::string_view pattern, const Args&... args) {
    return TextFormat::Format(pattern, args...);
  }
};
