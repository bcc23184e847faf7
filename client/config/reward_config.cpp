/*
 * Copies, compares and prints a reward by its type code and amount alone, so fields added by a
 * subclass neither survive a clone nor affect equality.
 */
#include "client/config/reward_config.h"

#include "client/util/text_format.h"

std::shared_ptr<RewardConfig> RewardConfig::Clone() const {
  return std::make_shared<RewardConfig>(rewardType, rewardAmount);
}

bool RewardConfig::Equals(const RewardConfig* other) const {
  if (!other) return false;
  if (other == this) return true;
  // Amounts must match exactly; there is no tolerance for float rounding.
  return other->rewardType == rewardType && other->rewardAmount == rewardAmount;
}

std::string RewardConfig::ToString() const {
  std::string name;
  switch (rewardType) {
    case 0: name = "None"; break;
    case 1: name = "Money"; break;
    case 2: name = "Chips"; break;
    default: name = std::to_string(rewardType);
  }
  return TextFormat::Format("rewardType={0} rewardAmount{1}", name, rewardAmount);
}
