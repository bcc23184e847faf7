#include "client/net/wire/player_records.h"

#include <algorithm>
#include <cmath>
#include <limits>

float RpfSwitch::GetMultiple(float worth) const {
  // A single pair is treated as a misconfigured table, not as a flat multiple.
  if (!options || options->size() < 2) return 0;
  const auto matches = [&](float threshold) {
    if (operation == ">") return worth > threshold;
    if (operation == ">=") return worth >= threshold;
    if (operation == "<") return worth < threshold;
    if (operation == "<=") return worth <= threshold;
    return true;
  };
  for (const auto& pair : *options) {
    const float threshold = pair.size() > 0 ? pair[0] : 0.0f;
    const float multiple = pair.size() > 1 ? pair[1] : 0.0f;
    if (matches(threshold)) return multiple;
  }
  return 0;
}

namespace {

// Ceiling of worth in chips times the multiple, computed in double and narrowed to float the
// way the server computes it, then raised to min and cut to max.
int32_t ClampedWorthChips(float worth, float multiple, int32_t min, int32_t max) {
  const float raw = static_cast<float>(std::ceil(static_cast<double>(worth) * 10000.0 * multiple));
  if (std::isnan(raw)) return min;
  double chips = raw;
  if (chips < min) chips = min;
  if (chips > max) chips = max;
  return static_cast<int32_t>(chips);
}

}  // namespace

int32_t RpfBean::GetChips(float worth, int32_t min, int32_t max) const {
  if (switchs && type == "float") return ClampedWorthChips(worth, switchs->GetMultiple(worth), min, max);
  if (switchs && type == "fix_min") {
    return std::max(ClampedWorthChips(worth, switchs->GetMultiple(worth), min, max), value);
  }
  return value;
}

int32_t Balance::GetAdLevel() const { return ad2chips ? ad2chips->ad_level : 0; }

int32_t Balance::GetAdJudgeLevel() const { return ad2chips ? ad2chips->ad_judge_level : 3; }

int32_t Balance::GetNormalChips(float worth, int32_t min, int32_t max) const {
  if (!ad2chips || !ad2chips->rpf_normal) return rp_normal;
  if (ad2chips->ad_level == 0) return min;
  if (worth <= 0) worth = recent_worth;
  return ad2chips->rpf_normal->GetChips(worth, min, max);
}

int32_t Balance::GetLargeChips(float worth, int32_t min, int32_t max) const {
  if (!ad2chips || !ad2chips->rpf_large) return rp_large;
  if (ad2chips->ad_level == 0) return min;
  if (worth <= 0) worth = recent_worth;
  return ad2chips->rpf_large->GetChips(worth, min, max);
}
