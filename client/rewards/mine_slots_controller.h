// MineSlotsController: the game's reel machine. Each spin draws its prize from the slot odds
// (the scripted first prizes, then the weighted ones for the player's money band, with the
// day's limits), announces the spin, and hands the prize to its panel when the reels stop.
#pragma once

#include "client/config/reward_config.h"
#include "client/config/slots_reward_config.h"
#include "client/rewards/slots_controller.h"

class SlotsPanel;

class MineSlotsController : public engine::Behaviour<MineSlotsController, SlotsController> {
 public:
  engine::Ref<SlotsPanel> slotsPanel;
  // The prize of the spin in progress (or the last one); null before the first spin.
  RewardConfigPtr config;
  // The odds; the catalogue's when unset.
  SlotsRewardConfigPtr rewardTable;

  void StartSlots() override;
  void OnCloned(const engine::CloneMap& map) override;

 protected:
  RewardConfigPtr GetNextRewardConfig() override;
  void OnSlotsCompleted() override;
};
