/*
 * Draws a spin's prize, keeps it in `config` while the reels turn, and passes that same prize to
 * the slots panel once they stop.
 */
#include "client/rewards/mine_slots_controller.h"

#include "client/config/config_manager.h"
#include "engine/core/object_ops.h"
#include "client/rewards/slots_panel.h"
#include "client/startup/sdk_manager.h"
#include "client/ui/audio_manager.h"

void MineSlotsController::OnCloned(const engine::CloneMap& map) {
  SlotsController::OnCloned(map);
  map.Remap(slotsPanel);
  // A clone starts with no prize, so it can't report one drawn by the machine it was copied from.
  config = nullptr;
}

void MineSlotsController::StartSlots() {
  SlotsController::StartSlots();
  SdkManager::TrackEvent("Slots_turn");
  AudioManager::PlaySlots();
}

RewardConfigPtr MineSlotsController::GetNextRewardConfig() {
  const SlotsRewardConfig& table = rewardTable ? *rewardTable : ConfigManager::SlotsRewardConfig();
  config = table.GetNextSlotsRewardConfig();
  return config;
}

void MineSlotsController::OnSlotsCompleted() {
  SlotsController::OnSlotsCompleted();
  if (SlotsPanel* panel = slotsPanel.Get()) panel->OnSlotsCompleted(config);
}
