/*
 * Checks how many particles a system holds as time passes, driving it directly with Simulate or
 * through the engine's virtual clock. One test follows a burst in a parent and its child through
 * death, restart and a stopped time scale; the other follows steady looping emission.
 */
#include "engine/render/particle_system.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"

#include <gtest/gtest.h>

namespace {

TEST(ParticleSystemTest, BurstLivesItsLifetimeAndRestartRewindsChildren) {
  engine::Engine e(engine::ClockKind::Virtual);
  auto* go = engine::GameObject::Create("Burst");
  auto* ps = go->AddComponent<engine::ParticleSystem>();
  ps->burstCount = 10;
  ps->startLifetime = 1;
  ps->duration = 0.5f;
  auto* child = engine::GameObject::Create("Child", go)->AddComponent<engine::ParticleSystem>();
  child->burstCount = 4;
  child->startLifetime = 0.5f;
  child->duration = 0.5f;
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), 10);
  EXPECT_EQ(child->particleCount(), 0);  // its burst has died
  // Continues from the first call: 0.5 + 0.6 = 1.1 s, just past the 1 s lifetime.
  ps->Simulate(0.6f);
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Restart();
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_TRUE(child->isPlaying());
  EXPECT_FLOAT_EQ(child->time(), 0);
  EXPECT_EQ(child->particleCount(), 4);
  // Scaled time stops with the game; the run ends on its own after duration + lifetime.
  engine::Time::SetTimeScale(0);
  e.StepFor(2);
  EXPECT_TRUE(ps->isPlaying());
  engine::Time::SetTimeScale(1);
  e.StepFor(2);
  EXPECT_FALSE(ps->isPlaying());
}

TEST(ParticleSystemTest, LoopingEmissionCountsSteadily) {
  engine::Engine e(engine::ClockKind::Virtual);
  auto* ps = engine::GameObject::Create("Rain")->AddComponent<engine::ParticleSystem>();
  ps->looping = true;
  ps->burstCount = 0;
  ps->emissionRate = 10;
  ps->startLifetime = 2;
  ps->Simulate(5, false, true);
  // 10 a second for 5 s gives 50 emitted, and a 2 s lifetime leaves 20 alive.
  EXPECT_EQ(ps->emittedCount(), 50);
  EXPECT_EQ(ps->particleCount(), 20);  // the last two seconds' worth
  ps->Stop();
  ps->Simulate(3, false);
  EXPECT_EQ(ps->particleCount(), 0);
}

}  // namespace
