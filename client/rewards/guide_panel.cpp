#include "client/rewards/guide_panel.h"

#include <glm/vec2.hpp>

#include "client/ads/ui_ad_base.h"
#include "client/game/game_controller.h"
#include "client/game/topbar.h"
#include "engine/core/camera.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/ui_tweens.h"

namespace {

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

// Puts `target` over the screen point, in its parent's space.
void PlaceAt(engine::RectTransform* target, glm::vec2 screen, const engine::Component* camera) {
  if (target == nullptr) return;
  engine::Transform* parent = target->transform()->parent();
  auto* space = parent ? parent->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
  glm::vec2 local(0.0f);
  if (space == nullptr || !engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(space, screen, camera, local)) return;
  target->transform()->SetLocalPosition(glm::vec3(local, 0.0f));
}

}  // namespace

void GuidePanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(uiCamera);
  map.Remap(guide);
  map.Remap(handle);
  map.Remap(hand);
  map.Remap(guide1);
  map.Remap(guide2);
  map.Remap(hand1);
  map.Remap(cashButton);
  sequence = engine::Tween();
  wired_ = false;
}

void GuidePanel::Awake() {
  if (wired_) return;
  wired_ = true;
  if (cashButton) cashButton->onClick.AddListener(this, &GuidePanel::OnCash);
}

void GuidePanel::OnShow(const std::any& data) {
  UIBase::OnShow(data);
  if (const auto* world = std::any_cast<glm::vec3>(&data)) {
    ShowSwipe(*world);
  } else {
    ShowCash();
  }
}

void GuidePanel::ShowSwipe(const glm::vec3& world) {
  swiping_ = true;
  SetActive(guide1, true);
  SetActive(guide2, false);
  if (engine::Camera* eye = engine::Camera::main()) {
    const glm::vec2 screen(eye->WorldToScreenPoint(world));
    PlaceAt(guide.Get(), screen, uiCamera.Get());
    PlaceAt(handle.Get(), screen, uiCamera.Get());
  }
  sequence.Kill();
  if (!hand) return;
  engine::RectTransform* h = hand.Get();
  h->SetAnchoredPosition({kHandFrom, h->anchoredPosition().y});
  // Unscaled, like every panel animation, though this hint leaves the game running.
  sequence = engine::Tweens::Sequence()
                 .Append(engine::UITweens::AnchorPosX(h, kHandTo, kSweepSeconds).SetEase(engine::Ease::Linear))
                 .AppendInterval(kRestSeconds)
                 .SetLoops(-1)
                 .SetUpdate(engine::TimeKind::Unscaled)
                 .SetTarget(h);
}

void GuidePanel::ShowCash() {
  swiping_ = false;
  SetActive(guide1, false);
  SetActive(guide2, true);
  if (Topbar* hud = GameController::GetTopbar()) {
    hud->SetMoneyCanvas(kMoneyOrder);
    // The hint stands on the money display, wherever the HUD's layout puts it.
    auto* money = hud->moneyCanvas ? hud->moneyCanvas->GetComponent<engine::RectTransform>() : nullptr;
    if (money && cashButton) {
      const auto corners = money->GetWorldCorners();
      cashButton->transform()->SetPosition((corners[0] + corners[2]) * 0.5f);
    }
  }
  if (hand1) UIAdBase::Pulse(hand1.Get(), kPulseLow);
}

void GuidePanel::OnShowAnimatorFinished() {
  // The swipe hint asks for a cut, and cuts need the game's time running: it stays out of the
  // panel manager's pause. The cash hint pauses the game like any panel.
  if (swiping_) return;
  UIBase::OnShowAnimatorFinished();
}

void GuidePanel::OnHide() {
  UIBase::OnHide();
  sequence.Kill();
  if (hand1) UIAdBase::StopPulse(hand1.Get());
  // Closed any way, the cash hint leaves the money display where the HUD keeps it.
  if (!swiping_) {
    if (Topbar* hud = GameController::GetTopbar()) hud->SetMoneyCanvas(0);
  }
}

void GuidePanel::OnCash() {
  if (Topbar* hud = GameController::GetTopbar()) hud->OnDollarClicked();
}
