// LuckyBag: the red packet left for a returning player, claimed plain or, after a rewarded
// video, at the video's worth. Either claim clears the packet.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "client/ads/ui_ad_base.h"
#include "engine/core/object.h"

namespace engine {
class Button;
}  // namespace engine
struct LifeBalance;

class LuckyBag : public engine::Behaviour<LuckyBag, UIAdBase> {
 public:
  static constexpr const char* kVideoType = "22";
  static constexpr const char* kInterstitialType = "106";
  static constexpr float kOverlayDelay = 2.0f;

  // Scene data.
  engine::Ref<engine::Button> claimButton;
  engine::Ref<engine::Button> doubleButton;

  bool loading = false;

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                             double network_worth) override;
  bool Block() override { return loading; }

  void OnClaim();
  void OnDouble();

 private:
  // `chips` and `multiple` are what the reward panel shows once the server has paid.
  void Paid(const std::shared_ptr<LifeBalance>& answer, int64_t chips, float multiple, bool interstitial);
  bool listening_ = false;
};
