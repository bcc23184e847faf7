// FlyerSlashItem: the slicing component of a flyer.
//
// A flyer may accept only certain swipe directions and may need several accepted swipes
// before it splits; each accepted swipe swings the weapon and counts, and the object then
// ignores strokes for 0.3 s so one long stroke cannot count twice. With auto-cut on, any
// stroke cuts it at once, the automatic one included.
#pragma once

#include <cstdint>

#include "client/config/flyer_config.h"
#include "client/game/slash_item.h"

class FlyerSlashItem : public engine::Behaviour<FlyerSlashItem, SlashItem> {
 public:
  // Pause after an accepted swipe that did not yet cut.
  static constexpr float kSwipePause = 0.3f;

  void Start() override;

  float GetValideDis() const override;
  const RewardConfig* GetRewardConfig() const override { return &config; }
  bool IsSliceSelf(const glm::vec3& a, const glm::vec3& b, const SlashPlane& plane) override;
  void OnCloned(const engine::CloneMap& map) override;

  FlyerConfig config;
  // Optional 3D text over the flyer with the swipes still needed.
  engine::Ref<engine::GameObject> countText;
  int32_t slashCount = 0;

 private:
  void ShowCount(int32_t remaining);
};
