// EndTrigger: the finish line on the closing road section.
#pragma once

#include "engine/core/component.h"

class EndTrigger : public engine::Behaviour<EndTrigger> {
 public:
  // Only the camera rig's collider (tagged "Role") finishes the level.
  void OnTriggerEnter(engine::Collider* other) override;

 private:
  bool reached_ = false;
};
