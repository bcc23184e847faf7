// CompletedPanel: the level-complete panel. It opens when the camera reaches the finish,
// sends the level's final report, offers the level-clear red packet for a rewarded video and
// loads the next level on OK once the server has accepted the level.
//
// The OK press only goes on once the server accepted the level. A press before that waits
// behind the overlay and goes on by itself when the acceptance arrives; when the server
// refused the report instead, the overlay goes and the next press loads the level again
// rather than leaving the player behind an overlay that nothing hides. The video button shows
// only once the level is accepted: the server pays the level-clear packet only then, and a
// video watched for a refused claim is a video lost.
#pragma once

#include <any>
#include <string>
#include <vector>

#include "client/ads/ui_ad_base.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
class Image;
class RectTransform;
class Transform;
}  // namespace engine

class CompletedPanel : public engine::Behaviour<CompletedPanel, UIAdBase> {
 public:
  static constexpr const char* kVideoType = "17";
  static constexpr const char* kInterstitialType = "1002";
  static constexpr const char* kPacketTitle = "通关红包";
  static constexpr float kContentDelay = 0.8f;
  static constexpr float kConfettiSeconds = 5.0f;
  static constexpr float kFirstWait = 2.0f;

  // Scene data.
  std::vector<engine::Ref<engine::Transform>> listShow;
  engine::Ref<engine::GameObject> confettiModel;
  engine::Ref<engine::Button> btn;       // open the level-clear packet with a video
  engine::Ref<engine::Button> okButton;  // on to the next level
  engine::Ref<engine::RectTransform> content;
  engine::Ref<engine::Image> background;

  bool loading = false;
  // OK was pressed and the panel waits for the server's acceptance.
  bool show = false;

  // When item i of listShow starts popping in, in seconds after the panel opened.
  static float PopDelay(int i);

  void Awake() override;
  void Update() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                             double network_worth) override;

  void OnOKClicked();
  void OnOpenClicked();

  // The level's end was refused by the server: OK loads the level again.
  bool refused() const { return refused_; }
  // The live confetti copy, if any.
  engine::GameObject* confetti() const { return confetti_.Get(); }

 private:
  void ShowContent();
  void Wait(float delay);
  void StopWaiting();
  void GoOn();
  void RefreshVideoButton();

  bool listening_ = false;
  bool pressed_ = false;
  bool refused_ = false;
  int waits_ = 0;
  engine::Ref<engine::GameObject> confetti_;
};
