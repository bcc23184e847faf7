/*
 * Runs a panel through showing and hiding. Show activates and fills it, then animates it or snaps
 * it into place; both ways end in OnShowAnimatorFinished, which tells UIManager. Hide ends in
 * OnHideAnimatorFinished, which deactivates the object. The tween callbacks hold a Ref, so a panel
 * destroyed meanwhile is simply skipped.
 */
#include "client/ui/ui_base.h"

#include "client/ui/ui_manager.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"

namespace {
constexpr float kEnterSeconds = 0.3f;
constexpr float kExitSeconds = 0.2f;
}  // namespace

std::string UIBase::GetTitle() { return titleStr; }

engine::RectTransform* UIBase::GetAniRectTransform() {
  if (engine::RectTransform* r = aniRect.Get()) return r;
  return GetComponent<engine::RectTransform>();
}

void UIBase::OnCloned(const engine::CloneMap& map) { map.Remap(aniRect); }

void UIBase::StopAnimations() {
  engine::RectTransform* r = GetAniRectTransform();
  if (!r) return;
  // Slides tween the RectTransform and pops its Transform, so both targets have to be cleared.
  engine::Tweens::Kill(r);
  engine::Tweens::Kill(r->transform());
}

void UIBase::Show(const std::any& data, bool ani) {
  gameObject()->SetActive(true);
  OnShow(data);
  if (ani) {
    PlayEnter();
    return;
  }
  if (auto* own = GetComponent<engine::RectTransform>()) {
    own->transform()->SetLocalScale(glm::vec3(1));
    own->SetAnchoredPosition(glm::vec2(0));
  }
  OnShowAnimatorFinished();
}

void UIBase::Hide(bool ani) {
  OnHide();
  if (ani) {
    PlayExit();
  } else {
    OnHideAnimatorFinished();
  }
  if (!noStack) {
    if (UIManager* m = UIManager::Instance()) m->triggerIdleTime = UIManager::kIdleDelay;
  }
}

void UIBase::OnShowAnimatorFinished() {
  if (noStack) return;
  // The manager hides the panel beneath only now, so that one stays visible behind the enter
  // animation.
  if (UIManager* m = UIManager::Instance()) m->OnPanelShown(this);
}

void UIBase::OnHideAnimatorFinished() { gameObject()->SetActive(false); }

void UIBase::Back() {
  // Undoes the hiding by OnPanelShown without an animation; OnShow gets an empty payload, so
  // overrides must cope with one.
  gameObject()->SetActive(true);
  OnShow(std::any());
}

void UIBase::onNativeClosed() {
  if (IsDestroyed() || IsDestroyPending()) return;
  if (engine::RectTransform* r = GetAniRectTransform()) r->SetAnchoredPosition(glm::vec2(0));
}

void UIBase::PlayEnter() {
  engine::RectTransform* r = GetAniRectTransform();
  StopAnimations();
  if (!r) {
    // With nothing to animate the end is reported at once, or the manager would never learn of the
    // show.
    OnShowAnimatorFinished();
    return;
  }
  engine::Ref<UIBase> self(this);
  auto done = [self]() {
    if (UIBase* p = self.Get()) p->OnShowAnimatorFinished();
  };
  if (GetEnterAniType() == 1) {
    r->transform()->SetLocalScale(glm::vec3(0, 0, 1));
    engine::Tweens::Scale(r->transform(), glm::vec3(1), kEnterSeconds)
        .SetUpdate(engine::TimeKind::Unscaled)
        .OnComplete(done);
  } else {
    r->transform()->SetLocalScale(glm::vec3(1));
    // Starts one width to the right: a 720 wide rectangle runs from x 720 to 0, and PlayExit takes
    // it back out.
    r->SetAnchoredPosition(glm::vec2(r->rect().width, 0));
    engine::UITweens::AnchorPosX(r, 0, kEnterSeconds).SetUpdate(engine::TimeKind::Unscaled).OnComplete(done);
  }
}

void UIBase::PlayExit() {
  engine::RectTransform* r = GetAniRectTransform();
  StopAnimations();
  if (!r) {
    OnHideAnimatorFinished();
    return;
  }
  engine::Ref<UIBase> self(this);
  auto done = [self]() {
    if (UIBase* p = self.Get()) p->OnHideAnimatorFinished();
  };
  if (GetExitAniType() == 1) {
    engine::Tweens::Scale(r->transform(), glm::vec3(0), kExitSeconds)
        .SetUpdate(engine::TimeKind::Unscaled)
        .OnComplete(done);
  } else {
    engine::UITweens::AnchorPosX(r, r->rect().width, kExitSeconds)
        .SetUpdate(engine::TimeKind::Unscaled)
        .OnComplete(done);
  }
}
