/*
 * Raises onDragEnded on release, unless the slider is inactive or disabled.
 */
#include "client/startup/verify_slider.h"

namespace Verify {

void VerifySlider::OnPointerUp(engine::PointerEventData& e) {
  engine::Slider::OnPointerUp(e);
  if (!isActiveAndEnabled()) return;
  onDragEnded.Invoke();
}

}  // namespace Verify
