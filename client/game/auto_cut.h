// AutoCut: the panel where the player switches auto-cut on, free while the new-user switches
// last, then for a rewarded video. The server grants the switch; the model then tells every
// slicing component, which cuts whatever comes within reach.
#pragma once

#include <memory>

#include "client/ads/ui_ad_base.h"
#include "client/net/wire/records.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
class RectTransform;
class Transform;
}  // namespace engine

class AutoCut : public engine::Behaviour<AutoCut, UIAdBase> {
 public:
  static constexpr const char* kVideoType = "13";
  static constexpr const char* kNativeType = "2001";
  static constexpr float kNativeLift = 300.0f;
  static constexpr float kTextShift = 50.0f;
  static constexpr int32_t kGuideStep = 3;
  static constexpr const char* kSwitchedOn = "自动切除已开启";

  engine::Ref<engine::GameObject> icon;       // the video icon of the switch-on button
  engine::Ref<engine::RectTransform> text;    // the button's text
  engine::Ref<engine::GameObject> guide;      // the guide overlay
  engine::Ref<engine::Transform> hand;        // the guide's pulsing hand
  engine::Ref<engine::Transform> button;      // the pulsing button
  engine::Ref<engine::Button> openButton;
  engine::Ref<engine::Button> closeButton;
  bool loading = false;

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnHide() override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                             double network_worth) override;

  void Open();
  void Close();

 private:
  void Refresh();
  void ShowGuide();
  void EndGuide();
  void OnSwitched(const std::shared_ptr<LifeGameBalance>& record);
  bool listening_ = false;
};
