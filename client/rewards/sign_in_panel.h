// SignInPanel: the daily sign-in. The first sign-in ever is free; every later one is paid for
// by a rewarded video whose worth sets the voucher amount. The slots show the week so far.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ads/ui_ad_base.h"
#include "client/net/wire/records.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

class SignInPanel : public engine::Behaviour<SignInPanel, UIAdBase> {
 public:
  static constexpr const char* kVideoType = "23";
  static constexpr const char* kDone = "已签到";
  static constexpr const char* kClaim = "领取奖励";
  static constexpr float kDimmed = 0.3f;
  static constexpr float kMarkTextX = 40;

  engine::Ref<engine::Button> claim;
  engine::Ref<engine::Button> closeButton;
  std::string normalBg = "sign_slot_normal", claimedBg = "sign_slot_claimed";
  engine::Ref<engine::Text> desc;
  std::vector<engine::Ref<engine::GameObject>> days;
  bool loading = false;

  // The HUD's sign-in dot; the HUD installs it.
  static inline std::function<void()> refreshSignIn;

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                             double network_worth) override;

  void RefreshClaim();
  void RefreshItems();
  void RefreshDesc();
  void OnSign();
  void OnClose();

 private:
  void Deal(const std::shared_ptr<SignBalance>& answer, double worth);
  bool wired_ = false;
};
