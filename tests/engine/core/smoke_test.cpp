/*
 * Steps an engine twice to see a component's Update run once per frame, then destroys its object
 * and checks that a Ref stays set until the next step.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"

namespace {

struct Counter : engine::Behaviour<Counter> {
  int updates = 0;
  void Update() override { ++updates; }
};

TEST(EngineSmoke, UpdatesRunAndDestroyEndsTheRef) {
  engine::Engine eng;
  auto* go = engine::GameObject::Create("a");
  auto* c = go->AddComponent<Counter>();
  eng.Step();
  eng.Step();
  EXPECT_EQ(c->updates, 2);
  engine::Ref<engine::GameObject> ref(go);
  engine::Destroy(go);
  EXPECT_TRUE(ref);
  eng.Step();
  EXPECT_FALSE(ref);
}

}  // namespace
