// Easing curves (Robert Penner's set, as tweening libraries name them). Each maps
// progress 0..1 to eased progress; the elastic and back curves overshoot on purpose.
#pragma once

namespace engine {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
};

// The library's default curve: tweens ease out unless told otherwise.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

float EaseEvaluate(Ease ease, float t);

}  // namespace engine
