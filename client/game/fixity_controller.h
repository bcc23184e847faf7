// FixityController: an object standing on the road, and its cut report.
//
// A fixity reports once: when it is cut (a single fixity), when all members of a stopping
// group are gone, or when the camera has passed it. A stopping fixity (or the boss) halts
// the camera while it is in reach and keeps halting it every frame until it is gone, so
// nothing else can set the camera moving past an uncut stop.
#pragma once

#include <cstdint>

#include "client/config/fixity_data.h"
#include "client/net/wire/level_report.h"
#include "engine/core/component.h"

class FixityController : public engine::Behaviour<FixityController> {
 public:
  // First-frame hook.
  void Start() override;
  // Per-frame hook.
  void Update() override;
  void OnDestroy() override;

  virtual void InitItems();
  virtual void OnSlashed(int32_t id);
  virtual void OnTrigger();
  void StopCamera();

  FixityData fixityData;
  bool trigger = false;
  bool stopCamera = false;
  bool completed = false;
  wire::ItemCuts items;

 protected:
  // The plain part of the per-frame update; false once the fixity is gone.
  bool UpdateFixity();
  void SlashSomeone(int32_t id);
  void Complete();
  void Finish();
};
