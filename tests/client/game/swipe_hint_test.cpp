// The first flyer that slows the camera brings up the swipe hint over it; the game keeps
// running under the hint so the swipe it asks for can cut, and that cut takes the hint away.
// Later slowing flyers show no hint.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "client/config/flyer_data.h"
#include "client/game/flyer_trigger.h"
#include "client/game/game_controller.h"
#include "client/player/player.h"
#include "client/rewards/guide_panel.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/rect_transform.h"
#include "scene_fixture.h"

namespace {

constexpr int32_t kApple = 1009;

class SwipeHintTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    BuildScene(LevelRecord({1}));
    controller()->gameStarted = true;  // the prompt was tapped
  }
  engine::GameObject* Hover(float x) {
    FlyerData d;
    d.flyerId = kApple;
    d.position = 1;
    d.time = 60.0f;
    d.decelerationRatio = 1.0f;
    d.created = d.destroyed = glm::vec3(x, 0.0f, 0.6f);
    engine::GameObject* flyer = FlyerTrigger::GenerateFlyer(d);
    StepFrames(2);  // placed at the camera on its first frame
    return flyer;
  }
  void StrokeThrough(const glm::vec3& centre) {
    std::vector<glm::vec3> points;
    for (int i = 0; i <= 6; ++i) points.push_back(centre + glm::vec3(-0.2f + 0.4f * i / 6.0f, 0, 0));
    Swipe(points);
  }
  GuidePanel* Hint() const {
    UIManager* ui = GameController::GetUIManager();
    return ui ? dynamic_cast<GuidePanel*>(ui->Top()) : nullptr;
  }
};

TEST_F(SwipeHintTest, TheFirstSlowingFlyerShowsTheHintWhileTheGameRunsAndTheCutRemovesIt) {
  ASSERT_FALSE(Player::IsGuide(2));
  engine::GameObject* apple = Hover(0.0f);
  GuidePanel* hint = Hint();
  ASSERT_NE(hint, nullptr) << "the slowing flyer opened the swipe hint";
  EXPECT_TRUE(hint->swiping());
  EXPECT_TRUE(hint->guide1->activeSelf());
  EXPECT_FALSE(hint->guide2->activeSelf());
  EXPECT_TRUE(Player::IsGuide(2));
  EXPECT_EQ(engine::Time::timeScale(), 1.0f) << "a paused game could never take the cut the hint asks for";

  // The ring and the hand sit over the flyer, raised by a fifth of its size (scale 1 here).
  const glm::vec2 over = ScreenOf(apple->transform()->position() + glm::vec3(0.0f, 0.21f, 0.0f));
  for (engine::RectTransform* part : {hint->guide.Get(), hint->handle.Get()}) {
    const glm::vec3 at = part->transform()->position();
    EXPECT_NEAR(at.x, over.x, 1.0f) << part->gameObject()->name();
    EXPECT_NEAR(at.y, over.y, 1.0f) << part->gameObject()->name();
  }

  StrokeThrough(apple->transform()->position());
  EXPECT_EQ(GameController::GetUIManager()->Top(), nullptr) << "the first cut removes the hint";
  EXPECT_FALSE(hint->gameObject()->activeSelf());

  Hover(0.1f);
  EXPECT_EQ(Hint(), nullptr) << "only the first slowing flyer ever shows it";
}

}  // namespace
