// Tween shortcuts for UI types: anchored position, size, fades and colours, fill amount.
// Each targets the component it animates, so it stops when that component's object dies and
// Tweens::Kill(component) ends it. Like every tween they run on scaled time unless SetUpdate
// says otherwise; panels and hints ask for unscaled time at the call site.
#pragma once

#include "engine/tween/tweens.h"

#include <glm/glm.hpp>

namespace engine {

class RectTransform;
class Graphic;
class CanvasGroup;
class Image;

class UITweens {
 public:
  static Tween AnchorPos(RectTransform* rt, glm::vec2 to, float duration);
  static Tween AnchorPosX(RectTransform* rt, float to, float duration);
  static Tween AnchorPosY(RectTransform* rt, float to, float duration);
  static Tween SizeDelta(RectTransform* rt, glm::vec2 to, float duration);
  static Tween Fade(Graphic* g, float alpha, float duration);
  static Tween Color(Graphic* g, const glm::vec4& to, float duration);
  static Tween Fade(CanvasGroup* group, float alpha, float duration);
  static Tween FillAmount(Image* image, float to, float duration);
};

}  // namespace engine
