// DestroySelf: removes its object a fixed time after it appeared (cut pieces, effects).
#pragma once

#include "engine/core/component.h"

class DestroySelf : public engine::Behaviour<DestroySelf> {
 public:
  // Armed at Start rather than on attach, so a caller can still change `time` after
  // adding the component (fixity pieces live 1 s instead of 2).
  void Start() override;

  float time = 2.0f;  // seconds of game time
};
