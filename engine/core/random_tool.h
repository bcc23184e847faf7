// Uniform and weighted draws used by the level generator and the reward panels, on the
// engine's global random source.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

class RandomTool {
 public:
  // Uniform integer with min <= value < max (min when the range is empty).
  static int32_t Get(int32_t min, int32_t max);
  // Sum of the weights. Kept in 64 bits: large weights must not wrap into a negative total.
  static int64_t Total(std::span<const int32_t> weights);
  static int64_t Total(std::initializer_list<int32_t> weights) { return Total(std::span(weights.begin(), weights.size())); }
  // Index of the drawn entry: each unit of weight is one ticket, earlier entries own the
  // lower tickets. The last index when no entry qualifies (all weights 0, or negative
  // weights); -1 for an empty list.
  static int32_t RandomWeight(std::span<const int32_t> weights);
  static int32_t RandomWeight(std::initializer_list<int32_t> weights) {
    return RandomWeight(std::span(weights.begin(), weights.size()));
  }
  // The same walk with the ticket given, so the mapping can be checked without chance.
  static int32_t IndexForTicket(std::span<const int32_t> weights, int64_t ticket);
};
