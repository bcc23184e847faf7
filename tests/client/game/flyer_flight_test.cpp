// Flyers: their clock, path kinds, and the camera hold they put on the rig.
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <string>

#include "client/config/config_manager.h"
#include "client/game/camera_controller.h"
#include "client/game/flyer_controller.h"
#include "client/game/flyer_trigger.h"
#include "client/game/game_controller.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/time.h"
#include "scene_fixture.h"

namespace {

constexpr int32_t kApple = 1009;

// A path that stays `ahead` units in front of the lens for its whole flight.
FlyerData HoldingPath(float time, float ratio, float ahead) {
  FlyerData d;
  d.flyerId = kApple;
  d.position = 1;
  d.time = time;
  d.decelerationRatio = ratio;
  d.created = glm::vec3(-0.3f, 0.0f, ahead);
  d.destroyed = glm::vec3(0.3f, 0.0f, ahead);
  return d;
}

class FlyerFlightTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    BuildScene(LevelRecord({1}));
  }

  // Seconds of game time until the flyer is gone, stepping frames of `dt`.
  double Lifetime(engine::GameObject* flyer, float dt) {
    engine::Ref<engine::GameObject> ref(flyer);
    double t = 0.0;
    while (ref && t < 30.0) {
      engine_->Step(dt);
      t += dt;
    }
    return t;
  }
};

struct ClockCase {
  const char* label;
  float time;
  float ratio;
  float ahead;  // inside reach: slowed for the whole path; beyond it: never slowed
  float frame;
  double expected;
};

class FlyerClockTest : public FlyerFlightTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(FlyerClockTest, PathLastsItsTimeOverTheDecelerationWhileSlowed) {
  const ClockCase& c = GetParam();
  engine::GameObject* flyer = FlyerTrigger::GenerateFlyer(HoldingPath(c.time, c.ratio, c.ahead));
  ASSERT_NE(flyer, nullptr);
  // A frame of `frame` seconds advances the clock by at most 0.05 s.
  const double lifetime = Lifetime(flyer, c.frame);
  const double tolerance = 1.5 * c.frame;
  EXPECT_NEAR(lifetime, c.expected, tolerance) << c.label;
  // An uncut flyer reports its empty cut map once, when its path ends.
  SettleNetwork();
  const auto reports = server_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].position, 1);
  EXPECT_EQ(reports[0].cut.find("1009"), std::string::npos) << reports[0].cut;
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, FlyerClockTest,
    ::testing::Values(ClockCase{"slowed", 2.0f, 0.5f, 0.5f, 1.0f / 60.0f, 4.0},
                      ClockCase{"not slowed", 2.0f, 0.5f, 3.0f, 1.0f / 60.0f, 2.0},
                      // 0.1 s frames count as 0.05 s on the flyer's clock: twice the frames' time.
                      ClockCase{"long frames", 2.0f, 1.0f, 3.0f, 0.1f, 4.0}),
    [](const auto& info) {
      std::string s = info.param.label;
      for (char& ch : s) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return s;
    });

TEST_F(FlyerFlightTest, PathKindsPlaceTheFlyerAtHalfTime) {
  struct Case {
    int32_t way;
    glm::vec3 expected;  // offset from the lens at t = 0.5
  };
  const glm::vec3 created(-0.4f, 0.0f, 3.0f), controlled(0.0f, 0.4f, 3.0f), destroyed(0.4f, 0.0f, 3.0f);
  for (const Case& c : {Case{0, glm::vec3(0.0f, 0.0f, 3.0f)}, Case{1, glm::vec3(0.0f, 0.2f, 3.0f)}}) {
    FlyerData d = HoldingPath(2.0f, 1.0f, 3.0f);
    d.flyWay = c.way;
    d.created = created;
    d.controlled = controlled;
    d.destroyed = destroyed;
    engine::GameObject* flyer = FlyerTrigger::GenerateFlyer(d);
    ASSERT_NE(flyer, nullptr);
    StepFrames(60);  // one second of a two-second path
    const glm::vec3 lens = GameController::GetMainCameraPosition();
    const glm::vec3 at = flyer->transform()->position() - lens;
    EXPECT_NEAR(at.x, c.expected.x, 0.02f) << "way " << c.way;
    EXPECT_NEAR(at.y, c.expected.y, 0.02f) << "way " << c.way;
    engine::Destroy(flyer);
    StepFrames(1);
  }
}

TEST_F(FlyerFlightTest, RotationPathTurnsAboutItsAxisAndDrifts) {
  FlyerData d = HoldingPath(2.0f, 1.0f, 3.0f);
  d.flyWay = 2;
  d.created = glm::vec3(0.3f, 0.0f, 3.0f);
  d.controlled = glm::vec3(0.0f, 0.0f, 3.0f);
  d.axis = glm::vec3(0.0f, 0.0f, 1.0f);
  d.angular = 180.0f;
  d.axisDisplacement = 1.0f;
  engine::GameObject* flyer = FlyerTrigger::GenerateFlyer(d);
  ASSERT_NE(flyer, nullptr);
  StepFrames(60);
  const glm::vec3 at = flyer->transform()->position() - GameController::GetMainCameraPosition();
  // Half the turn puts it a quarter round (90 degrees); half the drift moves it back 0.5.
  EXPECT_NEAR(at.x, 0.0f, 0.03f);
  EXPECT_NEAR(std::abs(at.y), 0.3f, 0.03f);
  EXPECT_NEAR(at.z, 3.0f - 0.5f, 0.03f);
}

TEST_F(FlyerFlightTest, UnknownOrUnsliceableModelCreatesNothing) {
  FlyerData d = HoldingPath(2.0f, 1.0f, 3.0f);
  d.flyerId = 999999;
  EXPECT_EQ(FlyerTrigger::GenerateFlyer(d), nullptr);
}

// Two flyers in reach hold the camera once each; normal speed comes back 0.4 s after the
// second lets go, and not before.
TEST_F(FlyerFlightTest, TwoFlyersSlowTheCameraOnceEachAndNormalSpeedReturnsLate) {
  const auto& config = ConfigManager::GameConfig();
  engine::GameObject* first = FlyerTrigger::GenerateFlyer(HoldingPath(20.0f, 1.0f, 0.5f));
  engine::GameObject* second = FlyerTrigger::GenerateFlyer(HoldingPath(20.0f, 1.0f, 0.6f));
  StepFrames(2);
  EXPECT_EQ(camera()->detection, 2);
  EXPECT_FLOAT_EQ(camera()->velocity.z, config.cameraSlowlyV);

  engine::Destroy(first);
  StepFrames(2);
  EXPECT_EQ(camera()->detection, 1);
  EXPECT_FLOAT_EQ(camera()->velocity.z, config.cameraSlowlyV);

  engine::Destroy(second);
  StepFrames(1);
  EXPECT_EQ(camera()->detection, 0);
  Step(0.3);
  EXPECT_FLOAT_EQ(camera()->velocity.z, config.cameraSlowlyV) << "0.3 s after release it is still slow";
  Step(0.15);
  EXPECT_FLOAT_EQ(camera()->velocity.z, config.cameraNormalV);
}

TEST_F(FlyerFlightTest, AThirdFlyerWithinTheDelayKeepsTheCameraSlow) {
  const auto& config = ConfigManager::GameConfig();
  camera()->Slowly();
  camera()->Quickly();
  Step(0.2);
  camera()->Slowly();
  Step(1.0);
  EXPECT_FLOAT_EQ(camera()->velocity.z, config.cameraSlowlyV);
  EXPECT_TRUE(camera()->IsSlowly());
}

TEST_F(FlyerFlightTest, CameraTravelIsCappedPerFrame) {
  const float v = ConfigManager::GameConfig().cameraNormalV;
  camera()->StartMoving();
  const float before = camera()->transform()->position().z;
  engine_->Step(0.2f);
  EXPECT_NEAR(camera()->transform()->position().z - before, v * 0.05f, 1e-4f);
  camera()->StopMoving();
  engine_->Step(0.2f);
  EXPECT_NEAR(camera()->transform()->position().z - before, v * 0.05f, 1e-4f) << "stopped: no travel";
}

}  // namespace

namespace {

class FlyerGuideTest : public FlyerFlightTest {
 protected:
  int GuideRequests() const { return guides_; }
  void WatchGuides() {
    UIManager* ui = GameController::GetUIManager();
    ASSERT_NE(ui, nullptr);
    ui->onPanelRequested.AddListener([this](const std::string& field, const std::any&) {
      if (field == "guidePanel") ++guides_;
    });
  }
  int guides_ = 0;
};

// The swipe guide points at the first flyer that ever holds the camera, and at no other.
TEST_F(FlyerGuideTest, HandGuideShowsForTheFirstSlowingFlyerOnly) {
  WatchGuides();
  ASSERT_FALSE(Player::IsGuide(2));
  engine::GameObject* first = FlyerTrigger::GenerateFlyer(HoldingPath(20.0f, 1.0f, 0.5f));
  StepFrames(2);
  EXPECT_EQ(GuideRequests(), 1);
  EXPECT_TRUE(Player::IsGuide(2));
  engine::Destroy(first);
  StepFrames(1);
  FlyerTrigger::GenerateFlyer(HoldingPath(20.0f, 1.0f, 0.5f));
  StepFrames(2);
  EXPECT_EQ(GuideRequests(), 1) << "guide step 2 is done";
}

TEST_F(FlyerGuideTest, NoHandGuideWhileAutoCutIsOnButTheStepStillCounts) {
  auto game = LevelRecord({1});
  game->auto_cut = 3;
  LocalPlayer::UpdateGameInfo(game, false);
  LocalPlayer::SetAutoCut(true);
  WatchGuides();
  // In slowing reach, but short of where the automatic stroke would cut it at once.
  const float reach = ConfigManager::GameConfig().flyerSlowlyDis;
  engine::GameObject* flyer = FlyerTrigger::GenerateFlyer(HoldingPath(20.0f, 1.0f, reach - 0.05f));
  StepFrames(2);
  ASSERT_NE(flyer->GetComponent<FlyerController>(), nullptr);
  EXPECT_TRUE(flyer->GetComponent<FlyerController>()->IsSlowly());
  EXPECT_EQ(GuideRequests(), 0);
  EXPECT_TRUE(Player::IsGuide(2));
  LocalPlayer::SetAutoCut(false);
}

}  // namespace
