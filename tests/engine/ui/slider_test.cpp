// Slider: pressing and dragging along it set its value, clamped to its range; the fill and the
// handle follow the value.
#include "engine/ui/slider.h"

#include "engine/input/input_injector.h"
#include "engine/ui/image.h"
#include "ui_fixture.h"

#include <vector>

namespace {

using engine::InputInjector;

// Builds a slider under the canvas and records in changes each value it announces, so tests can
// check the notifications as well as the value.
class SliderTest : public uitest::UIFixture {
 protected:
  // An 800 x 100 slider centred on the screen, with a fill and a handle.
  engine::Slider* MakeSlider() {
    auto* rt = MakeRect("Slider", {800, 100});
    rt->gameObject()->AddComponent<engine::Image>();
    auto* slider = rt->gameObject()->AddComponent<engine::Slider>();
    auto* fill = MakeRect("Fill", {0, 0}, rt->gameObject());
    auto* area = MakeRect("Handle Slide Area", {0, 0}, rt->gameObject());
    // Anchored to both corners with no size delta, the area spans the whole slider, so a handle
    // anchor of 0 to 1 runs from one end to the other.
    area->SetAnchors({0, 0}, {1, 1});
    auto* handle = MakeRect("Handle", {60, 0}, area->gameObject());
    slider->SetFillRect(fill);
    slider->SetHandleRect(handle);
    slider->onValueChanged.AddListener([this](float v) { changes.push_back(v); });
    Step();
    return slider;
  }
  // Screen point at a share of the slider's length. The slider is centred on x = 540, so it runs
  // from 140 to 940: At(0.25) is x = 340, and At(1.4) is x = 1260, beyond the right end.
  glm::vec2 At(float share) { return {540.0f - 400.0f + 800.0f * share, 960.0f}; }

  std::vector<float> changes;
};

TEST_F(SliderTest, PressingAndDraggingSetTheValueAlongTheSlider) {
  engine::Slider* slider = MakeSlider();
  InputInjector::Press(At(0.25f));
  Step();
  EXPECT_NEAR(slider->value(), 0.25f, 1e-3);
  InputInjector::Move(At(0.6f));
  Step();
  EXPECT_NEAR(slider->value(), 0.6f, 1e-3);
  InputInjector::Move(At(1.4f));  // past the end
  Step();
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);
  InputInjector::Release(At(1.4f));
  Step();
  // The press, the first drag and the clamped drag each changed the value; the release at the same
  // point adds nothing.
  EXPECT_EQ(changes.size(), 3u);
  EXPECT_FLOAT_EQ(slider->fillRect()->anchorMax().x, 1.0f);
  EXPECT_FLOAT_EQ(slider->handleRect()->anchorMin().x, 1.0f);
}

TEST_F(SliderTest, ValuesAreClampedAndOnlyMovesAreAnnounced) {
  engine::Slider* slider = MakeSlider();
  // The starting value 0 lies below the new range, so it is raised to 10, and that move is
  // announced.
  slider->SetRange(10, 20);
  EXPECT_FLOAT_EQ(slider->value(), 10.0f);
  slider->SetValue(25);
  EXPECT_FLOAT_EQ(slider->value(), 20.0f);
  slider->SetValue(20);
  // Only the listener is skipped: the fill still follows, to (15 - 10) / (20 - 10) = 0.5.
  slider->SetValueWithoutNotify(15);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);
  EXPECT_FLOAT_EQ(slider->fillRect()->anchorMax().x, 0.5f);
  slider->SetRange(5, 5);  // an empty range is refused
  EXPECT_FLOAT_EQ(slider->maxValue(), 20.0f);
  // Setting 20 again, the silent set and the refused range leave no entry.
  EXPECT_EQ(changes, (std::vector<float>{10.0f, 20.0f}));
}

TEST_F(SliderTest, ANonInteractableSliderIgnoresTheFinger) {
  engine::Slider* slider = MakeSlider();
  slider->SetInteractable(false);
  InputInjector::Press(At(0.5f));
  Step();
  InputInjector::Release(At(0.5f));
  Step();
  EXPECT_FLOAT_EQ(slider->value(), 0.0f);
  EXPECT_TRUE(changes.empty());
}

}  // namespace
