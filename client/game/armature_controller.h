// ArmatureController: plays an object's default animation again and again, with an
// optional pause between plays (a coin that glints every few seconds, a waving entry).
#pragma once

#include <string>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/component.h"

struct ArmatureIntervalData {
  std::string name;
  float interval = 0.0f;  // seconds of real time between plays
};

class ArmatureController : public engine::Behaviour<ArmatureController> {
 public:
  ArmatureController() = default;
  // A copy finds its own animation component on its own object.
  ArmatureController(const ArmatureController& other);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void StopArmature();
  void StartArmature();

  bool useUnscaleDeltaTime = false;
  std::vector<ArmatureIntervalData> intervals;

 private:
  void ResetArmature();
  void OnComplete();
  float IntervalOf(const std::string& name) const;

  engine::SkeletonAnimation* armature_ = nullptr;
  int32_t listener_ = 0;
  engine::TaskHandle pending_;
};
