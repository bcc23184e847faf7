// A reward panel as the game scene gets it: a copy of its layout under assets/ui, placed under
// the fixture's canvas.
#pragma once

#include <gtest/gtest.h>

#include "client/rewards/reward_layouts.h"
#include "client/ui/client_layouts.h"
#include "engine/core/game_object.h"
#include "engine/core/resources.h"

namespace rewardtest {

template <class P>
P* FromLayout(const char* layout, engine::GameObject* canvas) {
  RewardLayouts::RegisterComponents();
  if (!engine::Resources::IsRegistered(layout)) ClientLayouts::RegisterAll();
  engine::GameObject* go = engine::Resources::Instantiate(layout, canvas->transform());
  P* panel = go ? go->GetComponent<P>() : nullptr;
  EXPECT_NE(panel, nullptr) << "the " << layout << " layout builds its panel";
  return panel;
}

}  // namespace rewardtest
