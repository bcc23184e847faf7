/*
 * Plays the reward box from drop to removal as a chain of timed steps. OnShow takes the reward
 * data, resets the box and starts the drop; near its end Flash lights the box, and on completion
 * Opened swaps the picture, hides the box and leads on to ShowTip. ShowTip presents the reward and
 * finally takes the panel out of UIManager and destroys it. The delayed steps hold a Ref to the
 * panel and check it first, since the panel may be gone by then.
 */
#include "client/rewards/sign_in_box_panel.h"

#include "client/config/sprite_manager.h"
#include "client/rewards/panel_nodes.h"
#include "client/util/format_utils.h"
#include "engine/core/object_ops.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/layout_rebuilder.h"

namespace {

engine::Tween MoveY(engine::Transform* t, float y, float seconds) {
  return engine::Tweens::LocalMoveY(t, y, seconds);
}
engine::Tween ScaleTo(engine::Transform* t, glm::vec3 s, float seconds) { return engine::Tweens::Scale(t, s, seconds); }

}  // namespace

void SignInBoxPanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(box);
  map.Remap(tip);
  map.Remap(lightEffect);
}

void SignInBoxPanel::OnShow(const std::any& value) {
  UIBase::OnShow(value);
  // The pointer form of any_cast gives null for another type instead of throwing, and data then
  // keeps what it held.
  if (const auto* d = std::any_cast<SignInBoxReward>(&value)) data = *d;
  if (!box) return;
  engine::Transform* t = box->transform();
  // Starts 1260 units above the resting height of -180.
  t->SetLocalPosition({0, 1080, 0});
  t->SetLocalScale(glm::vec3(1));
  // Opened fades the box by setting its alpha to 0, so a showing starts from full colour.
  box->SetColor(glm::vec4(1));
  box->SetSprite(data.closedSprite);
  engine::Ref<SignInBoxPanel> self(this);
  // The drop and two bounces, each landing squashing and each rise stretching the box.
  engine::Tweens::Sequence()
      .Append(MoveY(t, -180, 0.4f))
      .Append(ScaleTo(t, {1.1f, 0.75f, 1}, 0.15f))
      .Append(MoveY(t, -120, 0.15f))
      .Join(ScaleTo(t, {0.9f, 1.2f, 1}, 0.15f))
      .Append(MoveY(t, -180, 0.15f))
      .Join(ScaleTo(t, glm::vec3(1), 0.15f))
      .Append(ScaleTo(t, {1.08f, 0.78f, 1}, 0.075f))
      .Append(MoveY(t, -150, 0.15f))
      .Join(ScaleTo(t, {0.93f, 1.15f, 1}, 0.15f))
      .Append(MoveY(t, -180, 0.15f))
      .Join(ScaleTo(t, glm::vec3(1), 0.15f).OnStart([self] {
        // This last step starts 1.075 seconds in and lasts 0.15. The extra 0.1 puts the flash at
        // 1.175, just before the sequence completes at 1.225.
        engine::Tweens::DelayedCall(0.1f, [self] { if (self) self->Flash(); }, true);
      }))
      .SetEase(engine::Ease::Linear)
      .SetUpdate(engine::TimeKind::Unscaled)
      .SetTarget(t)
      .OnComplete([self] { if (self) self->Opened(); });
}

void SignInBoxPanel::Flash() {
  if (!lightEffect) return;
  engine::GameObject* light = engine::Instantiate(lightEffect.Get(), transform());
  light->SetActive(true);
  light->transform()->SetLocalPosition(glm::vec3(0));
  light->transform()->SetLocalScale(glm::vec3(600));
  // The light is a child of the panel and may be destroyed along with it before the second is up,
  // hence the check.
  engine::Ref<engine::GameObject> ref(light);
  engine::Tweens::DelayedCall(1.0f, [ref] { if (ref) engine::Destroy(ref.Get()); }, true);
}

void SignInBoxPanel::Opened() {
  if (!box) return;
  box->SetSprite(data.openSprite);
  engine::Ref<SignInBoxPanel> self(this);
  engine::Tweens::DelayedCall(0.02f, [self] {
    if (!self || !self->box) return;
    // The box is made transparent rather than inactive, and the tip follows 0.6 seconds later.
    self->box->SetColor(glm::vec4(1, 1, 1, 0));
    engine::Tweens::DelayedCall(0.6f, [self] { if (self) self->ShowTip(); }, true);
  }, true);
}

void SignInBoxPanel::ShowTip() {
  if (!tip) return;
  engine::GameObject* t = tip.Get();
  t->SetActive(true);
  if (auto* image = panel_nodes::Child<engine::Image>(t, "Image"); image && SpriteManager::Instance()) {
    image->SetSprite(SpriteManager::Instance()->GetSprite(data.reward));
  }
  const RewardConfig& r = data.reward;
  // Money is written as it is. Other amounts lose any fraction in the cast before grouping, so
  // 12.7 would be formatted from 12.
  panel_nodes::SetChildText(t, "Text", r.Is(RewardType::Money)
                                           ? FormatUtils::Format("{0}", r.rewardAmount)
                                           : FormatUtils::FormatThousand(static_cast<int64_t>(r.rewardAmount)));
  // The new text can change the tip's size, so its layout is settled now, before the scale
  // animation starts.
  if (auto* rect = t->GetComponent<engine::RectTransform>()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
  t->transform()->SetLocalScale(glm::vec3(0));
  // The elastic ease swings past 1.5 before settling there.
  engine::Tweens::Scale(t->transform(), 1.5f, 0.8f).SetEase(engine::Ease::OutElastic).SetUpdate(engine::TimeKind::Unscaled);
  engine::Ref<SignInBoxPanel> self(this);
  // Counted from the moment the tip appears, so the 0.8 seconds of scaling are part of these 2
  // seconds.
  engine::Tweens::DelayedCall(kTipSeconds, [self] {
    if (!self) return;
    if (self->tip) self->tip->SetActive(false);
    // Taken out of the manager while the panel still exists, so that the manager is not left with
    // a destroyed one.
    if (UIManager* ui = UIManager::Instance()) ui->RemoveSignInBox(self.Get());
    engine::Destroy(self->gameObject());
  }, true);
}
