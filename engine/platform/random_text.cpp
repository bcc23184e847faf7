/*
 * Draws each digit separately from std::random_device as a number from 0 to 15, which indexes the
 * digit table.
 */
#include "engine/platform/random_text.h"

#include <random>

namespace engine {

std::string RandomHex(size_t digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::uniform_int_distribution<int> nibble(0, 15);
  std::string out;
  out.reserve(digits);
  for (size_t i = 0; i < digits; ++i) out.push_back(kHex[nibble(device)]);
  return out;
}

}  // namespace engine
