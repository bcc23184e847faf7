#include "client/util/format_utils.h"

std::string FormatUtils::FormatThousand(std::int64_t value) {
  // "###,###" writes nothing for 0, so the small values take the plain path.
  if (value < 1000) return NumberFormat::Decimal(value, 0);
  return NumberFormat::Custom(value, "###,###");
}
