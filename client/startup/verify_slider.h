// VerifySlider: the puzzle's slider, which also says when the finger lets go of it.
#pragma once

#include "engine/ui/slider.h"

namespace Verify {

class VerifySlider : public engine::Behaviour<VerifySlider, engine::Slider> {
 public:
  // Raised on release, after the slider's own release handling.
  engine::UIEvent<> onDragEnded;

  void OnPointerUp(engine::PointerEventData& e) override;
};

}  // namespace Verify
