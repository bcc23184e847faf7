// RedPacketReward: the opened red packet, showing what it paid and the balance it made.
// LifeRedPacketPanel is its look for the life videos, with its own native-ad placement.
#pragma once

#include <any>
#include <string>

#include "client/game/red_packet.h"
#include "client/ui/ui_base.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

class RedPacketReward : public engine::Behaviour<RedPacketReward, UIBase> {
 public:
  static constexpr int32_t kTipGuide = 4;

  // Scene data.
  engine::Ref<engine::RectTransform> rect;
  engine::Ref<engine::Text> balance;
  engine::Ref<engine::Text> desc;
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Image> bg;
  engine::Ref<engine::Image> claimImg;
  engine::Ref<engine::Text> claimText;
  std::string golden = "red_packet";
  std::string normal = "red_packet";
  std::string btnGolden = "button_gold";
  std::string btnNormal = "button_red";
  engine::Ref<engine::GameObject> tips;
  engine::Ref<engine::Button> claimButton;

  RedPacket packet;

  // The balance line under the amount: "当前余额：约" the balance in yuan "元".
  static std::string BalanceLine();

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnShowAnimatorFinished() override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnClose();

 protected:
  virtual const char* NativeType() const { return "2005"; }
  virtual float NativeLift() const { return 340.0f; }
  void Refresh();

 private:
  bool listening_ = false;
};

class LifeRedPacketPanel : public engine::Behaviour<LifeRedPacketPanel, RedPacketReward> {
 protected:
  const char* NativeType() const override { return "2003"; }
  float NativeLift() const override { return 350.0f; }
};
