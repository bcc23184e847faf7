// SubsectionController: one 10-unit road section and what stands and flies on it.
#pragma once

#include "client/config/fixity_data.h"
#include "client/config/flyer_data.h"
#include "client/config/subsection_config.h"
#include "engine/core/component.h"

class SubsectionController : public engine::Behaviour<SubsectionController> {
 public:
  // Places the content on the section's first frame, once the road itself is in place.
  void Start() override;

  void RefreshSubsection();
  // Places one fixity on the road; nullptr when the catalogue lacks its model.
  engine::GameObject* GenerateFixity(const FixityData& data);
  // Places the invisible gate that launches one flyer.
  void GenerateFlyer(const FlyerData& data);

  SubsectionConfigPtr config;
};
