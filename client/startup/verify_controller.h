// VerifyController: the slide-to-fit picture puzzle the player solves before a rewarded video
// whenever the server asks for verification. The piece's target comes from the server's seed;
// the player slides the piece along and lets go, and a release within 0.01 of the target
// solves it. It runs on real time, since the game stands still under it.
#pragma once

#include <functional>
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace Verify {

class VerifySlider;

class VerifyController : public engine::Behaviour<VerifyController> {
 public:
  static constexpr const char* kResource = "Verify_Prefab";
  static constexpr float kTolerance = 0.01f;
  static constexpr float kRetrySeconds = 1.0f;

  engine::Ref<engine::RectTransform> picImg, holeImg, holeAnchor, holeAnchorBg;
  engine::Ref<VerifySlider> slider;
  engine::Ref<engine::Image> sliderResultBg, sliderResult;
  engine::Ref<engine::GameObject> sliderTips, mask;
  bool started = false;
  float anchorWidth = 0, anchorHeight = 0, width = 0, height = 0;
  float anchorPosY = 0.5f, anchorProgressX = 0, anchorTargetX = 0;
  glm::vec4 rightColor{0.26666668f, 0.84313726f, 0.45882353f, 1};
  glm::vec4 errorColor{1, 0.2f, 0.38039216f, 1};
  glm::vec4 normalColor{0, 0.5686275f, 1, 1};
  std::string right = "switch_handle", error = "dot_red", normal = "switch_handle";  // handle icons
  std::function<void(bool)> callback;
  double verify_time = 0;

  static VerifyController* Instance();
  // Shows the puzzle with the target at x and the piece at height y (both 0 to 1) and a limit
  // of `time` seconds: callback(true) when solved, callback(false) when the time ran out.
  static void Verify(float x, float y, float time, std::function<void(bool)> callback);
  // Registers the layout components and the puzzle's layout (safe to call again).
  static void RegisterLayout();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnCloned(const engine::CloneMap& map) override;

  void Init(float x, float y);
  void RefreshAnchorPos(float p);
  void onValueChanged(float value);
  void onDragEnded();

 private:
  engine::TaskHandle retry_{};
};

}  // namespace Verify
