// LifeAd: the life-refill panel a player out of lives meets at the start prompt. A rewarded
// video buys a life and a red packet; the life record says how many videos today still pay.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/ads/ui_ad_base.h"
#include "client/net/wire/records.h"
#include "engine/core/object.h"

namespace engine {
class Button;
}

// What the life red-packet panel opens with.
struct LifeRedPacket {
  bool big = false;
  std::string title;
  int32_t chips = 0;
  std::function<bool()> callback;
};

class LifeAd : public engine::Behaviour<LifeAd, UIAdBase> {
 public:
  static constexpr const char* kVideoType = "14";
  static constexpr const char* kNoChances = "今天加体力机会已用完，明天再来吧。";
  static constexpr const char* kPacketTitle = "体力红包";

  engine::Ref<engine::Button> btn;
  engine::Ref<engine::Button> closeButton;
  bool loading = false;

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                             double network_worth) override;

  void OnWatch();
  void OnClose();

  // Stores a life answer and opens the life red packet, for both life panels: the chips are
  // worked out from the balance before the answer's balance replaces it.
  static void ApplyLifeReward(const std::shared_ptr<LifeBalance>& record, double worth, bool closePanels);

 private:
  bool listening_ = false;
};
