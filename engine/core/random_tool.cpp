#include "engine/core/random_tool.h"

#include "engine/core/random.h"

int32_t RandomTool::Get(int32_t min, int32_t max) { return engine::Random::Range(min, max); }

int64_t RandomTool::Total(std::span<const int32_t> weights) {
  int64_t total = 0;
  for (int32_t w : weights) total += w;
  return total;
}

int32_t RandomTool::RandomWeight(std::span<const int32_t> weights) {
  if (weights.empty()) return -1;
  int64_t total = Total(weights);
  // With a total below 1 the draw range is empty and Range64 returns 1: no entry can
  // reach it unless a positive weight exists, so the last index comes back.
  int64_t ticket = engine::Random::Range64(1, total + 1);
  return IndexForTicket(weights, ticket);
}

int32_t RandomTool::IndexForTicket(std::span<const int32_t> weights, int64_t ticket) {
  if (weights.empty()) return -1;
  int64_t sum = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    sum += weights[i];
    if (sum >= ticket) return static_cast<int32_t>(i);
  }
  return static_cast<int32_t>(weights.size() - 1);
}
