// The level as a whole: the road laid from the level record, fixities that hold the
// camera, reports once per order, and the finish line.
#include <gtest/gtest.h>
#include "client/game/weapon_controller.h"
#include "engine/render/line_renderer.h"

#include <algorithm>
#include <vector>

#include "client/config/config_manager.h"
#include "client/game/camera_controller.h"
#include "client/game/end_trigger.h"
#include "client/game/fixity_controller.h"
#include "client/game/fixity_group_controller.h"
#include "client/game/game_controller.h"
#include "client/ui/ui_manager.h"
#include "client/game/subsection_controller.h"
#include "client/game/weapon_controller.h"
#include "client/player/local_player.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/time.h"
#include "engine/render/line_renderer.h"
#include "scene_fixture.h"

namespace {

// Finds the road by looking through every live object instead of asking the controller, so it
// shows what was really laid. Sorting by z puts the section nearest the start at index 0, and
// tests can index along the direction of travel. The list is empty when no road was laid.
std::vector<SubsectionController*> Sections() {
  std::vector<SubsectionController*> out;
  for (engine::GameObject* go : engine::GameObject::AllObjects()) {
    if (auto* s = go->GetComponent<SubsectionController>()) out.push_back(s);
  }
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) {
    return a->transform()->position().z < b->transform()->position().z;
  });
  return out;
}

// Adds nothing to GameSceneTest. Its tests call BuildScene themselves, because each needs a level
// record of its own.
class LevelSceneTest : public GameSceneTest {};

TEST_F(LevelSceneTest, ThreeSectionsLieAtDepthsZeroTenTwentyWithTheFinishLast) {
  BuildScene(LevelRecord({1, 2, 3}));  // two flyer sections and the closing one
  const auto sections = Sections();
  ASSERT_EQ(sections.size(), 3u);
  for (size_t i = 0; i < sections.size(); ++i) {
    // Sections are 10 long and laid end to end: 0, 10 and 20 for these three.
    EXPECT_FLOAT_EQ(sections[i]->transform()->position().z, 10.0f * static_cast<float>(i));
  }
  EXPECT_EQ(sections[2]->config->roadId, 1);
  // The finish trigger belongs to the closing section only. One on an earlier section would end
  // the level before the road does.
  EXPECT_NE(sections[2]->GetComponentInChildren<EndTrigger>(), nullptr);
  EXPECT_EQ(sections[0]->GetComponentInChildren<EndTrigger>(), nullptr);
}

TEST_F(LevelSceneTest, RecordWithoutOrdersLaysNoRoad) {
  auto game = LevelRecord({});
  // Removes the list itself, which is not the same as the empty list LevelRecord was given: the
  // record then has no orders at all.
  game->orders.reset();
  BuildScene(game);
  EXPECT_EQ(controller()->levelConfig, nullptr);
  EXPECT_TRUE(Sections().empty());
}

// Describes one obstacle to place by hand. The position is not a coordinate: it comes back as
// fixedPosition in the play report, which is how the tests below tell whose report they got.
FixityData Placement(int32_t model, float location, int32_t position) {
  FixityData d;
  d.fixityId = model;
  d.location = location;
  d.position = position;
  return d;
}

// Starts a one-order level and keeps its first section, on which each test places a single
// obstacle. The game is started last, and the clock stands still until the test steps it, so the
// obstacle is in place before the camera moves.
class FixityHoldTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    BuildScene(LevelRecord({1}));
    section_ = Sections().front();
    GameController::StartGame();
  }
  SubsectionController* section_ = nullptr;
};

TEST_F(FixityHoldTest, StoppingFixityHoldsTheCameraUntilCutThenReportsOnce) {
  engine::GameObject* stop = section_->GenerateFixity(Placement(1103, 2.0f, 1));  // stop sign
  ASSERT_NE(stop, nullptr);
  // The reference turns false once the object is destroyed, which the raw pointer cannot tell. The
  // checks after the cut rely on it.
  engine::Ref<engine::GameObject> ref(stop);
  ASSERT_TRUE(StepUntil([&]() { return !camera()->IsMoving(); }, 10.0)) << "the stop sign halts the camera";
  Step(5.0);
  EXPECT_FALSE(camera()->IsMoving()) << "an uncut stop holds indefinitely";
  EXPECT_TRUE(ref);

  // Taken before the swipe, as the object is gone once it has been cut.
  const glm::vec3 p = stop->transform()->position();
  // A level stroke from 0.2 left of the sign to 0.2 right of it, slightly above its origin. Swipe
  // turns the points into screen positions and runs a frame for each, so the stroke crosses the
  // sign over several frames.
  Swipe({p + glm::vec3(-0.2f, 0.05f, 0.0f), p + glm::vec3(-0.1f, 0.05f, 0.0f), p + glm::vec3(0.0f, 0.05f, 0.0f),
         p + glm::vec3(0.1f, 0.05f, 0.0f), p + glm::vec3(0.2f, 0.05f, 0.0f)});
  EXPECT_FALSE(ref);
  StepFrames(2);
  EXPECT_TRUE(camera()->IsMoving()) << "the camera goes on once the stop is cut";
  // The report travels in real time, which the virtual clock does not wait for. This lets pending
  // requests finish with steps of zero length, so the scene itself does not move on.
  SettleNetwork();
  const auto reports = server_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].fixedPosition, 1);
  // The cut map arrives as JSON text from model id to count, here one cut of 1103.
  EXPECT_NE(reports[0].fixedCut.find("\"1103\":1"), std::string::npos) << reports[0].fixedCut;
}

TEST_F(FixityHoldTest, StoppingGroupHoldsUntilItsLastMemberIsCut) {
  engine::GameObject* wall = section_->GenerateFixity(Placement(2102, 2.0f, 2));  // wood wall
  ASSERT_NE(wall, nullptr);
  auto* group = wall->GetComponent<FixityGroupController>();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->stop);
  ASSERT_GE(group->fixities.size(), 2u);
  // Each member must be a live child of this wall. A member still pointing at the shared asset
  // would not stand in the scene, and no swipe could cut it.
  for (const auto& m : group->fixities) {
    ASSERT_TRUE(m);
    ASSERT_FALSE(m->isAsset()) << "members are the copy's own";
    ASSERT_EQ(m->transform()->parent(), wall->transform());
  }
  engine::Ref<engine::GameObject> ref(wall);
  engine::Ref<FixityGroupController> groupRef(group);
  ASSERT_TRUE(StepUntil([&]() { return !camera()->IsMoving(); }, 10.0));

  // The group goes with its last member, so walk a copy of the member list.
  const std::vector<engine::Ref<engine::GameObject>> members = group->fixities;
  for (size_t i = 0; i < members.size(); ++i) {
    auto member = members[i];
    ASSERT_TRUE(member);
    const glm::vec3 p = member->transform()->position();
    // Along the member's own logs, which sit 0.04 below its origin.
    Swipe({p + glm::vec3(-0.12f, -0.04f, 0.0f), p + glm::vec3(-0.04f, -0.04f, 0.0f),
           p + glm::vec3(0.04f, -0.04f, 0.0f), p + glm::vec3(0.12f, -0.04f, 0.0f)});
    EXPECT_FALSE(member) << "member " << i << " is cut";
    // The stroke must cut its own member and no other. If it took a neighbour as well, the group
    // could finish early and the checks on holding would prove nothing.
    for (size_t j = i + 1; j < members.size(); ++j) {
      EXPECT_TRUE(members[j]) << "member " << j << " still stands after member " << i << " was cut";
    }
    StepFrames(2);
    // The last member is left out, since its cut is what ends the group, frees the camera and
    // sends the report.
    if (i + 1 < members.size()) {
      EXPECT_TRUE(groupRef) << "the group outlives the cut of member " << i;
      EXPECT_FALSE(camera()->IsMoving()) << "still held after member " << i;
      SettleNetwork();
      EXPECT_TRUE(server_->reports().empty()) << "the group has not reported yet";
    }
  }
  StepFrames(2);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(camera()->IsMoving());
  SettleNetwork();
  const auto reports = server_->reports();
  // One report for the whole group, not one for each member.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].fixedPosition, 2);
}

TEST_F(FixityHoldTest, PassedFixityReportsItsEmptyMapOnce) {
  engine::GameObject* pig = section_->GenerateFixity(Placement(1101, 1.0f, 4));  // does not stop
  engine::Ref<engine::GameObject> ref(pig);
  // Nobody swipes here: the obstacle does not stop the camera and is removed once it has been
  // passed.
  ASSERT_TRUE(StepUntil([&]() { return !ref; }, 10.0));
  // Leaves a further second in which a repeated report would show up in the count below.
  Step(1.0);
  SettleNetwork();
  const auto reports = server_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].fixedPosition, 4);
  EXPECT_EQ(reports[0].fixedCut.find("1101"), std::string::npos) << "nothing was cut: " << reports[0].fixedCut;
}

TEST_F(LevelSceneTest, FinishLineStopsTheCameraAndShowsTheLevelEnd) {
  BuildScene(LevelRecord({-1}));  // one empty flyer section, then the finish
  GameController::StartGame();
  EXPECT_TRUE(StepUntil([]() { return GameController::IsCompletedShown(); }, 30.0));
  EXPECT_FALSE(camera()->IsMoving());
  // Where the camera came to rest. The closing section starts at z = 10, and after one more second
  // the value must be unchanged, so the camera is at a stop and not merely slowing down.
  const float z = camera()->transform()->position().z;
  EXPECT_GT(z, 10.0f) << "reached on the closing section";
  Step(1.0);
  EXPECT_FLOAT_EQ(camera()->transform()->position().z, z);
}

}  // namespace

namespace {

// Covers what GameController manages during a level: the speed lines, the slot machine pause, the
// reward totals and the weapon pool. The level is built but not started, so a test can look at the
// state before the camera moves.
class ControllerTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    BuildScene(LevelRecord({1, 2}));
  }
  size_t Lines() const { return controller()->speedLineList.size(); }
  // Every speed line out streams its trail; none is left drawing once back in the pool.
  void ExpectTrailsOnlyOnLinesOut() const {
    // The search must reach the stored lines too, hence the argument true. Weapons have trails as
    // well, so objects are picked by name, and a line counts as out when the controller's list
    // holds that very object.
    for (engine::TrailRenderer* trail : engine::FindObjectsOfType<engine::TrailRenderer>(true)) {
      if (trail->gameObject()->name().find("SpeedLine") == std::string::npos) continue;
      const bool out = std::any_of(controller()->speedLineList.begin(), controller()->speedLineList.end(),
                                   [&](const auto& l) { return l.Get() == trail->gameObject(); });
      EXPECT_EQ(trail->enabled(), out);
      if (!out) {
        EXPECT_EQ(trail->pointCount(), 0) << "a returned line's trail is cleared";
      }
    }
  }
};

TEST_F(ControllerTest, SpeedLinesStreamOnlyWhileTheCameraTravelsAtSpeed) {
  Step(1.0);
  EXPECT_EQ(Lines(), 0u) << "no lines before the camera moves";
  GameController::StartGame();
  Step(0.5);
  EXPECT_GT(Lines(), 0u);
  ExpectTrailsOnlyOnLinesOut();
  camera()->Slowly();
  // Lines already out may still finish their run while the camera is slow, so the count may fall
  // but must not rise above this.
  const size_t held = Lines();
  Step(0.2);
  EXPECT_LE(Lines(), held) << "no new lines while slowed";
  camera()->Quickly();
  Step(0.6);
  EXPECT_GT(Lines(), 0u);
  // Game time stands still at scale 0, yet one frame has to be enough to return every line: the
  // return must not depend on a timer that no longer runs.
  engine::Time::SetTimeScale(0.0f);
  StepFrames(1);
  EXPECT_EQ(Lines(), 0u) << "paused: every line back in the pool at once";
  ExpectTrailsOnlyOnLinesOut();
  // Time has to run again, or the next step would bring no new lines and the stop below would have
  // nothing to clear.
  engine::Time::SetTimeScale(1.0f);
  Step(0.5);
  GameController::CameraStopMove();
  StepFrames(1);
  EXPECT_EQ(Lines(), 0u) << "stopped: every line back at once";
}

TEST_F(ControllerTest, ClosingTheSlotMachineLetsTheCameraTravelAgain) {
  GameController::StartGame();
  GameController::RunSlots();
  StepFrames(2);
  ASSERT_FALSE(camera()->IsMoving());
  ASSERT_NE(GameController::GetUIManager(), nullptr);
  GameController::GetUIManager()->HideSlots();
  // Checked without stepping a frame, so HideSlots itself must set the camera going.
  EXPECT_TRUE(camera()->IsMoving());
}

TEST_F(ControllerTest, LevelTotalsTakeMoneyAndChipsOnly) {
  struct Case {
    int32_t type;
    float amount;
    float money;
    float chips;
  };
  // The totals carry over from row to row, so each row lists the sums so far: type 1 adds 300 to
  // the money, type 2 adds 25 to the chips, and types 1005 and 0 leave both as they were.
  for (const Case& c : {Case{1, 300.0f, 300.0f, 0.0f}, Case{2, 25.0f, 300.0f, 25.0f},
                        Case{1005, 7.0f, 300.0f, 25.0f}, Case{0, 9.0f, 300.0f, 25.0f}}) {
    GameController::AddReward(RewardConfig(c.type, c.amount));
    EXPECT_FLOAT_EQ(controller()->money.rewardAmount, c.money) << "type " << c.type;
    EXPECT_FLOAT_EQ(controller()->chips.rewardAmount, c.chips) << "type " << c.type;
  }
}

TEST_F(ControllerTest, WeaponComesBackAfterItsTrailFadedUnlessDestroyed) {
  engine::GameObject* first = GameController::GetWeapon();
  ASSERT_NE(first, nullptr);
  auto* weapon = first->GetComponent<WeaponController>();
  ASSERT_NE(weapon, nullptr);
  ASSERT_TRUE(weapon->trailRenderer);
  weapon->EnableTrail();
  // Moves the weapon 0.05 a frame, from x = 0 to 0.25, because a trail gains points only as its
  // object travels.
  for (int i = 0; i < 6; ++i) {
    first->transform()->SetPosition(glm::vec3(0.05f * i, 1.0f, 3.0f));
    StepFrames(1);
  }
  EXPECT_GT(weapon->trailRenderer->pointCount(), 3) << "the swing leaves a trail";
  GameController::RecoveryWeapon(first);
  // Returning is delayed by 1.1 s so that the trail can fade in view. At 0.5 s the weapon is still
  // out with its trail on, and at 1.2 s it is stored with the trail emptied.
  Step(0.5);
  EXPECT_EQ(controller()->weaponPool->IdleCount(), 0u) << "still out for 1.1 s";
  EXPECT_TRUE(weapon->trailRenderer->enabled());
  Step(0.7);
  EXPECT_EQ(controller()->weaponPool->IdleCount(), 1u);
  EXPECT_FALSE(weapon->trailRenderer->enabled()) << "back in the pool: trail cleared and off";
  EXPECT_EQ(weapon->trailRenderer->pointCount(), 0);

  engine::GameObject* second = GameController::GetWeapon();
  EXPECT_EQ(second, first) << "the pool lends the stored weapon again";
  GameController::RecoveryWeapon(second);
  // Destroyed while its return is still pending. When the delay runs out, within the 1.5 s below,
  // the return must notice that the weapon is gone, or the pool would later lend out a dead
  // object.
  engine::Destroy(second);
  Step(1.5);
  EXPECT_EQ(controller()->weaponPool->IdleCount(), 0u) << "a destroyed weapon is not stored";
}

}  // namespace
