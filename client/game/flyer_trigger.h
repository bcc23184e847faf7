// FlyerTrigger: an invisible gate on the road that launches one flyer when the camera
// reaches it, so the flyer's path starts from where the camera actually is.
#pragma once

#include "client/config/flyer_data.h"
#include "engine/core/component.h"

class FlyerTrigger : public engine::Behaviour<FlyerTrigger> {
 public:
  void OnTriggerEnter(engine::Collider* other) override;

  // Creates the flyer model of a path; nullptr when the catalogue has no such model or the
  // model is not sliceable.
  static engine::GameObject* GenerateFlyer(const FlyerData& flyerData);

  FlyerData flyerData;

 private:
  bool launched_ = false;
};
