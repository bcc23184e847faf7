/*
 * Builds tweens that drive one property of a UI component from its current value to a target. Each
 * call hands the tween library the component as target, with a getter and a setter that capture
 * the raw pointer. The property is written through the component's own setter. A null component
 * gives back a default Tween and starts nothing.
 */
#include "engine/ui/ui_tweens.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine {

Tween UITweens::AnchorPos(RectTransform* rt, glm::vec2 to, float duration) {
  if (!rt) return Tween();
  return Tweens::To<glm::vec2>(
      rt, [rt] { return rt->anchoredPosition(); }, [rt](const glm::vec2& v) { rt->SetAnchoredPosition(v); }, to,
      duration);
}

// The setter reads y again on each step and writes it back unchanged, so an x tween and a y tween
// can run on the same rect together. AnchorPos writes both axes and would overwrite either of
// them.
Tween UITweens::AnchorPosX(RectTransform* rt, float to, float duration) {
  if (!rt) return Tween();
  return Tweens::To<float>(
      rt, [rt] { return rt->anchoredPosition().x; },
      [rt](const float& x) { rt->SetAnchoredPosition({x, rt->anchoredPosition().y}); }, to, duration);
}

Tween UITweens::AnchorPosY(RectTransform* rt, float to, float duration) {
  if (!rt) return Tween();
  return Tweens::To<float>(
      rt, [rt] { return rt->anchoredPosition().y; },
      [rt](const float& y) { rt->SetAnchoredPosition({rt->anchoredPosition().x, y}); }, to, duration);
}

Tween UITweens::SizeDelta(RectTransform* rt, glm::vec2 to, float duration) {
  if (!rt) return Tween();
  return Tweens::To<glm::vec2>(
      rt, [rt] { return rt->sizeDelta(); }, [rt](const glm::vec2& v) { rt->SetSizeDelta(v); }, to, duration);
}

// Goes through the graphic's whole colour, since alpha is held in it.
Tween UITweens::Fade(Graphic* g, float alpha, float duration) {
  if (!g) return Tween();
  return Tweens::Fade(
      g, [g] { return g->color(); }, [g](const glm::vec4& c) { g->SetColor(c); }, alpha, duration);
}

Tween UITweens::Color(Graphic* g, const glm::vec4& to, float duration) {
  if (!g) return Tween();
  return Tweens::Color(
      g, [g] { return g->color(); }, [g](const glm::vec4& c) { g->SetColor(c); }, to, duration);
}

// Animates the group's own alpha and leaves the colours of the graphics below it untouched.
Tween UITweens::Fade(CanvasGroup* group, float alpha, float duration) {
  if (!group) return Tween();
  return Tweens::To<float>(
      group, [group] { return group->alpha(); }, [group](const float& a) { group->SetAlpha(a); }, alpha, duration);
}

Tween UITweens::FillAmount(Image* image, float to, float duration) {
  if (!image) return Tween();
  return Tweens::To<float>(
      image, [image] { return image->fillAmount(); }, [image](const float& v) { image->SetFillAmount(v); }, to,
      duration);
}

}  // namespace engine
