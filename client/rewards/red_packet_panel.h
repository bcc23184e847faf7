// RedPacketPanel: the unopened red packet. Opening it runs the packet's claim, after a
// rewarded video when the packet asks for one; a failed claim leaves it open for another try.
#pragma once

#include <any>
#include <string>

#include "client/ads/ui_ad_base.h"
#include "client/game/red_packet.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class Image;
class Outline;
class Text;
}  // namespace engine

class RedPacketPanel : public engine::Behaviour<RedPacketPanel, UIAdBase> {
 public:
  static constexpr const char* kInterstitialType = "1002";

  // Scene data.
  std::string gold = "red_packet";
  std::string normal = "red_packet";
  std::string btnGold = "button_gold";
  std::string btnNormal = "button_red";
  engine::Ref<engine::Image> bg;
  engine::Ref<engine::Image> btn;
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Text> desc;
  engine::Ref<engine::Outline> outline;
  engine::Ref<engine::Button> openButton;
  engine::Ref<engine::Button> closeButton;

  RedPacket packet;
  bool loading = false;

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                             double network_worth) override;

  void Open();
  void Close();
  // The claim's outcome.
  void Opened(bool success);

 private:
  void Refresh();
  void Claim();
  bool listening_ = false;
};
