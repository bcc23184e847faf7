/*
 * Flips a two-state switch and brings its graphics into line, at once or by tweens. A click on the
 * background goes through OnBgClicked to SetSelect, which changes the state, then the graphics,
 * then tells the listeners.
 */
#include "client/ui/switch_view.h"

#include "engine/core/object_ops.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"

// Leaves `ani` false and OnStateChanged empty: the source's tween clears the flag only on the
// source, so a copied lock would stay shut.
SwitchView::SwitchView(const SwitchView& other)
    : engine::Behaviour<SwitchView>(other),
      bg(other.bg),
      handle(other.handle),
      select(other.select),
      selectPos(other.selectPos),
      normalPos(other.normalPos),
      bgSelect(other.bgSelect),
      bgNormal(other.bgNormal),
      handleSelect(other.handleSelect),
      handleNormal(other.handleNormal) {}

void SwitchView::OnCloned(const engine::CloneMap& map) {
  map.Remap(bg);
  map.Remap(handle);
}

void SwitchView::Start() {
  engine::Image* b = bg.Get();
  if (!b) return;
  auto* button = b->GetComponent<engine::Button>();
  if (!button) button = b->gameObject()->AddComponent<engine::Button>();
  button->onClick.AddListener(this, &SwitchView::OnBgClicked);
}

void SwitchView::OnBgClicked() { SetSelect(!select, true, true); }

void SwitchView::SetSelect(bool value, bool animator, bool callback) {
  if (ani || value == select) return;
  select = value;
  engine::Image* b = bg.Get();
  engine::Image* h = handle.Get();
  const float x = select ? selectPos : normalPos;
  const glm::vec4 bgColor = select ? bgSelect : bgNormal;
  const glm::vec4 handleColor = select ? handleSelect : handleNormal;
  if (!animator) {
    if (h) {
      auto* rt = h->GetComponent<engine::RectTransform>();
      if (rt) rt->SetAnchoredPosition({x, rt->anchoredPosition().y});
      h->SetColor(handleColor);
    }
    if (b) b->SetColor(bgColor);
  } else {
    ani = true;
    // The tween may outlive the switch, so its callback tests a Ref instead of using `this`.
    engine::Ref<SwitchView> self(this);
    auto* rt = h ? h->GetComponent<engine::RectTransform>() : nullptr;
    if (rt) {
      engine::Tweens::Kill(rt);
      engine::UITweens::AnchorPosX(rt, x, kMoveSeconds)
          .SetUpdate(engine::TimeKind::Unscaled)
          .OnComplete([self] {
            if (self) self->ani = false;
          });
    } else {
      // Without a handle no tween will clear the lock, and every later SetSelect would return
      // early.
      ani = false;
    }
    if (b) engine::UITweens::Color(b, bgColor, kMoveSeconds).SetUpdate(engine::TimeKind::Unscaled);
    if (h) engine::UITweens::Color(h, handleColor, kMoveSeconds).SetUpdate(engine::TimeKind::Unscaled);
  }
  // After an animated change the handle is still moving here, so a listener's own SetSelect call
  // is ignored.
  if (callback) OnStateChanged.Invoke(select);
}
