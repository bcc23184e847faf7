// FlyerController: one flyer's scripted flight past the camera, and its cut report.
//
// The path is fixed relative to where the camera was when the flyer spawned, so a flyer
// always crosses the view the way the designer drew it, however fast the camera travelled
// to get there. While it is close ahead it holds the camera slow, and its own clock runs at
// the path's deceleration ratio meanwhile, so the player gets more time to cut it.
//
// Each flyer reports once, when it is finished: cut in two, all members of its group gone,
// or its path played out (then with an empty cut map).
#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "client/config/flyer_data.h"
#include "client/net/wire/level_report.h"
#include "engine/core/component.h"

class FlyerController : public engine::Behaviour<FlyerController> {
 public:
  // Longest frame step the flyer clock takes, so a stall never skips part of the path.
  static constexpr float kMaxStep = 0.05f;

  // First-frame hook: connects the slicing callbacks and fixes the path at the camera.
  void Start() override;
  // Per-frame hook: clock, movement, the camera hold, and the end of the path.
  void Update() override;
  // Destruction hook: a flyer that goes always lets go of the camera.
  void OnDestroy() override;

  virtual void InitItems();
  virtual void OnSlashed(int32_t id);
  // Advances the flyer's own clock and answers the normalised path time, 0 to 1.
  virtual float GetTime();
  virtual void SetCurrentPosition(float t);
  virtual void SetCurrentRotate(float t) {}
  virtual void DeductLife() {}

  bool IsSlowly() const { return slowly; }

  FlyerData flyerData;
  glm::vec3 p0{0.0f};
  glm::vec3 p1{0.0f};
  glm::vec3 p2{0.0f};
  bool slowly = false;
  float time = 0.0f;
  bool timeEnded = false;
  float lastAngular = 0.0f;
  float lastTime = 0.0f;
  bool completed = false;
  wire::ItemCuts items;

 protected:
  // The single-flyer part of the per-frame update; false when the flyer is gone.
  bool UpdateFlight();
  void SlashSomeone(int32_t id);
  void Complete();
  void SetSlowly(bool on);
  // Completes and destroys the object; the one way a flyer ends by itself.
  void Finish();
};
