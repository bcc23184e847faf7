// FlyerGroupController: several flyer models that fly one path together as one order.
//
// The members are cut one by one; the group counts every cut under its own position and
// reports once, when the last member is gone or the path has played out.
#pragma once

#include <vector>

#include "client/game/flyer_controller.h"
#include "engine/core/object.h"

class FlyerGroupController : public engine::Behaviour<FlyerGroupController, FlyerController> {
 public:
  void InitItems() override;
  void OnSlashed(int32_t id) override;
  void Update() override;
  void OnCloned(const engine::CloneMap& map) override;

  // The member objects, set on the group model; each carries a FlyerSlashItem.
  std::vector<engine::Ref<engine::GameObject>> flyers;

 protected:
  bool AllMembersGone() const;
};
