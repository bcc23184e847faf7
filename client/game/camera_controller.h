// CameraController: the camera rig's travel along the road.
//
// The camera is the player. It moves at the catalogue's normal speed, drops to the slow
// speed while any flyer holds it (a count, since several flyers can be close at once), and
// returns to normal speed 0.4 s after the last one lets go. Stopping and starting are
// separate from the speed: a stopping fixity halts the rig without forgetting that a flyer
// is still holding it slow.
#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/component.h"

class CameraController : public engine::Behaviour<CameraController> {
 public:
  // Delay before the normal speed returns once no flyer holds the camera.
  static constexpr float kNormalSpeedDelay = 0.4f;
  // Longest frame step that moves the rig, so a stall never makes it jump ahead.
  static constexpr float kMaxStep = 0.05f;

  void Awake() override;
  void Update() override;

  void StartMoving() { moving = true; }
  void StopMoving() { moving = false; }
  bool IsMoving() const { return moving; }
  // One more flyer holds the camera slow.
  void Slowly();
  // One flyer let go; the last one to let go starts the return to normal speed.
  void Quickly();
  bool IsSlowly() const { return detection > 0; }
  void SetNormalV();

  int32_t detection = 0;
  glm::vec3 velocity{0.0f};
  bool moving = false;
  float normalVTime = 0.0f;
};
