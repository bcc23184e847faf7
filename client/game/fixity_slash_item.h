// FixitySlashItem: the slicing component of a fixity; any stroke cuts it.
#pragma once

#include "client/config/fixity_config.h"
#include "client/game/slash_item.h"

class FixitySlashItem : public engine::Behaviour<FixitySlashItem, SlashItem> {
 public:
  // Fixity pieces clear the road sooner than flyer pieces.
  static constexpr float kPieceLife = 1.0f;

  float GetValideDis() const override;
  const RewardConfig* GetRewardConfig() const override { return &config; }
  bool IsSliceSelf(const glm::vec3& a, const glm::vec3& b, const SlashPlane& plane) override;
  void AddHullComponents(engine::GameObject* piece, const glm::vec3& direction) override;

  FixityConfig config;
};
