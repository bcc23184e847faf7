/*
 * Delayed destruction goes through DelayAction, while the pause switch writes the engine's global
 * time scale directly.
 */
#include "client/ui/ui_utils.h"

#include "engine/core/object_ops.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"
#include "engine/ui/rect_transform.h"

engine::Sequence UIUtils::DelayAction(std::function<void()> action, float delay) {
  return engine::Tweens::Sequence()
      .AppendCallback([action = std::move(action)]() { ObjectExtension::IInvoke(action); })
      .SetDelay(delay > 0 ? delay : 0)
      .SetUpdate(engine::TimeKind::Unscaled);
}

void UIUtils::SetRectTransformSize(engine::RectTransform* rect, float width, float height) {
  if (rect == nullptr) return;
  // Growing the width from 100 to 140 with pivot x 0.25 gives d.x = 40: offsetMin.x drops by 10
  // and offsetMax.x rises by 30.
  const glm::vec2 d = glm::vec2(width, height) - rect->rect().size();
  const glm::vec2 pivot = rect->pivot();
  rect->SetOffsetMin(rect->offsetMin() - d * pivot);
  rect->SetOffsetMax(rect->offsetMax() + d * (glm::vec2(1) - pivot));
}

void UIUtils::DestroyRealTime(engine::Object* object, float time) {
  if (object == nullptr || object->IsDestroyed()) return;
  if (time <= 0) {
    engine::Destroy(object);
    return;
  }
  // The Ref lets the callback find out whether the object died during the wait; a raw pointer
  // could dangle.
  engine::Ref<engine::Object> ref(object);
  DelayAction([ref]() {
    if (engine::Object* o = ref.Get()) engine::Destroy(o);
  }, time);
}

void UIUtils::PauseGame() { engine::Time::SetTimeScale(0); }

// Pauses are not counted: one call undoes several.
void UIUtils::ResumeGame() { engine::Time::SetTimeScale(1); }
