// CommonReward: the generic reward panel. A reward with a multiplier first shows the base
// amount, then the multiplier badge flies onto it and the amount becomes the full one.
#pragma once

#include <any>

#include "client/game/red_packet.h"
#include "client/ui/ui_base.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class RectTransform;
class Text;
}  // namespace engine

class CommonReward : public engine::Behaviour<CommonReward, UIBase> {
 public:
  static constexpr const char* kNativeType = "2008";
  static constexpr float kNativeLift = 350.0f;
  static constexpr float kBadgeDelay = 0.6f;

  // Scene data.
  engine::Ref<engine::RectTransform> rect;
  engine::Ref<engine::Text> balance;
  engine::Ref<engine::Text> desc;
  engine::Ref<engine::Text> multi;
  engine::Ref<engine::Button> closeButton;

  RedPacket packet;

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnShowAnimatorFinished() override;
  void OnCloned(const engine::CloneMap& map) override;
  void Close();

 private:
  void Refresh();
  bool listening_ = false;
};
