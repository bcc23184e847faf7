// FixityGroupController: several fixities placed as one order.
//
// A stopping group holds the camera until its last member is cut, then reports once and
// lets the camera go; a group that does not stop reports when the camera passes it.
#pragma once

#include <vector>

#include "client/game/fixity_controller.h"
#include "engine/core/object.h"

class FixityGroupController : public engine::Behaviour<FixityGroupController, FixityController> {
 public:
  void InitItems() override;
  void OnSlashed(int32_t id) override;
  void OnTrigger() override;
  void Update() override;
  void OnCloned(const engine::CloneMap& map) override;

  bool stop = false;
  std::vector<engine::Ref<engine::GameObject>> fixities;
};
