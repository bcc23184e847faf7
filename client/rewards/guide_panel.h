// GuidePanel: the two first-time hints. Opened with a world position it is the swipe hint: a
// hand sweeping across the first flyer that slows the camera, until the first cut removes it.
// Opened without one it is the cash hint: the HUD's money display raised above a dimmed
// screen, a pulsing hand on it, and a button that leads to the withdrawal panel.
#pragma once

#include <any>

#include <glm/vec3.hpp>

#include "client/ui/ui_base.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace engine {
class Button;
class Camera;
class GameObject;
class RectTransform;
class Transform;
}  // namespace engine

class GuidePanel : public engine::Behaviour<GuidePanel, UIBase> {
 public:
  static constexpr float kHandFrom = -160.0f;
  static constexpr float kHandTo = 270.0f;
  static constexpr float kSweepSeconds = 2.0f;
  static constexpr float kRestSeconds = 1.0f;
  static constexpr float kPulseLow = 0.8f;
  // The sorting order that lifts the HUD's money display above this panel.
  static constexpr int kMoneyOrder = 1;

  // Scene data.
  engine::Ref<engine::Camera> uiCamera;
  engine::Ref<engine::RectTransform> guide;   // the ring over the flyer
  engine::Ref<engine::RectTransform> handle;  // carries the sweeping hand
  engine::Ref<engine::RectTransform> hand;
  engine::Ref<engine::GameObject> guide1;     // the swipe hint's root
  engine::Ref<engine::GameObject> guide2;     // the cash hint's root
  engine::Ref<engine::Transform> hand1;       // the cash hint's hand
  engine::Ref<engine::Button> cashButton;

  engine::Tween sequence;

  // True while the swipe hint is the one shown.
  bool swiping() const { return swiping_; }

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnHide() override;
  void OnShowAnimatorFinished() override;
  void OnCloned(const engine::CloneMap& map) override;

  void OnCash();

 private:
  void ShowSwipe(const glm::vec3& world);
  void ShowCash();
  bool swiping_ = false;
  bool wired_ = false;
};
