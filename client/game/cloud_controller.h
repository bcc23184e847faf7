// CloudController: background clouds scattered at random and drifting slowly.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"

class CloudController : public engine::Behaviour<CloudController> {
 public:
  void Start() override;
  // The drift is per frame, not per second, as the scenery was tuned.
  void Update() override;
  void OnCloned(const engine::CloneMap& map) override;

  std::vector<engine::Ref<engine::GameObject>> clouds;
  glm::vec3 dic{0.0f};
  std::vector<float> velocity;
};
