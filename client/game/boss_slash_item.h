// BossSlashItem: the boss and its floating pieces.
//
// A boss stops the camera like a stopping fixity but never lets it go; its pieces float
// without gravity until cut again, and its cuts are not counted in the level report.
#pragma once

#include "client/config/boss_config.h"
#include "client/game/slash_item.h"

class BossSlashItem : public engine::Behaviour<BossSlashItem, SlashItem> {
 public:
  static constexpr float kPiecePause = 0.2f;
  static constexpr float kPieceDrift = 0.024f;

  void Update() override;

  const RewardConfig* GetRewardConfig() const override { return &config; }
  bool IsSliceSelf(const glm::vec3& a, const glm::vec3& b, const SlashPlane& plane) override;
  void OnRewarded() override;
  glm::vec3 GetRewardPosition() const override;
  void AddHullComponents(engine::GameObject* piece, const glm::vec3& direction) override;

  BossConfig config;
  bool trigger = false;
};
