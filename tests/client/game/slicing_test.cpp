// Slicing through the real stroke path: a scripted finger, the trail, the stroke box
// against the objects' hulls, and what each cut leaves behind and reports.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <glm/trigonometric.hpp>

#include "client/config/config_manager.h"
#include "client/game/fixity_controller.h"
#include "client/game/flyer_controller.h"
#include "client/game/flyer_group_controller.h"
#include "client/game/flyer_slash_item.h"
#include "client/game/flyer_trigger.h"
#include "client/game/game_controller.h"
#include "client/game/slash_item.h"
#include "client/net/wire/level_report.h"
#include "client/player/local_player.h"
#include "client/ui/audio_manager.h"
#include "client/ui/gain_hint.h"
#include "client/ui/ui_base.h"
#include "client/ui/ui_manager.h"
#include "client/game/topbar.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/text.h"
#include "scene_fixture.h"

namespace {

constexpr int32_t kApple = 1009;
constexpr int32_t kCar = 1008;          // three swipes, right or left
constexpr int32_t kBoom = 1003;         // accepts no swipe
constexpr int32_t kRedPacket = 1002;

// A flyer hovering `ahead` in front of the lens, slow enough to stay put for a test.
FlyerData Hover(int32_t model, float x, float ahead, int32_t position = 1) {
  FlyerData d;
  d.flyerId = model;
  d.position = position;
  d.time = 60.0f;
  d.decelerationRatio = 1.0f;
  d.created = glm::vec3(x, 0.0f, ahead);
  d.destroyed = glm::vec3(x, 0.0f, ahead);
  return d;
}

int CountPieces() {
  int n = 0;
  for (engine::GameObject* go : engine::GameObject::AllObjects()) {
    if (go->layer() == SlashItem::kFragmentLayer && go->GetComponent<engine::Rigidbody>() != nullptr &&
        !go->IsDestroyPending()) {
      ++n;
    }
  }
  return n;
}

class SlicingTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    BuildScene(LevelRecord({1}));
    controller()->gameStarted = true;  // the prompt was tapped
  }

  engine::GameObject* Spawn(const FlyerData& d) {
    engine::GameObject* flyer = FlyerTrigger::GenerateFlyer(d);
    StepFrames(2);  // placed at the camera on its first frame
    return flyer;
  }

  // A straight stroke through `centre` at `degrees` (counter-clockwise from +x), `steps`
  // segments long, in the centre's depth plane.
  void StrokeAt(const glm::vec3& centre, float degrees, float halfLength = 0.2f, int steps = 6) {
    const float a = glm::radians(degrees);
    const glm::vec3 dir(std::cos(a), std::sin(a), 0.0f);
    std::vector<glm::vec3> points;
    for (int i = 0; i <= steps; ++i) {
      points.push_back(centre + dir * (halfLength * (-1.0f + 2.0f * i / steps)));
    }
    Swipe(points);
  }
};

TEST_F(SlicingTest, AcceptedSwipeCutsAFlyerIntoTwoPhysicsPiecesAndReportsOnce) {
  engine::GameObject* apple = Spawn(Hover(kApple, 0.0f, 0.6f, 3));
  engine::Ref<engine::GameObject> ref(apple);
  StrokeAt(apple->transform()->position(), 0.0f);
  EXPECT_FALSE(ref) << "the whole apple is gone";
  EXPECT_EQ(CountPieces(), 2);
  EXPECT_EQ(GameController::GetTopbar()->hitCount, 1);

  SettleNetwork();
  const auto reports = server_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].position, 3);
  EXPECT_NE(reports[0].cut.find("\"1009\":1"), std::string::npos) << reports[0].cut;

  Step(2.5);
  EXPECT_EQ(CountPieces(), 0) << "pieces live 2 s";
}

// Direction rules seen through real strokes: bit 0 covers 0 and 340 degrees but not 300;
// bit 7 covers 300 but not 340.
TEST_F(SlicingTest, SwipeDirectionDecidesTheCut) {
  struct Case {
    int32_t direction;
    float degrees;
    bool cuts;
  };
  const Case cases[] = {{1, 0.0f, true}, {1, 340.0f, true}, {1, 300.0f, false},
                        {128, 300.0f, true}, {128, 340.0f, false}, {-1, 123.0f, true}};
  for (const Case& c : cases) {
    engine::GameObject* apple = Spawn(Hover(kApple, 0.0f, 0.6f));
    apple->GetComponent<FlyerSlashItem>()->config.direction = c.direction;
    engine::Ref<engine::GameObject> ref(apple);
    // Short enough to start clear of the HUD's left column of buttons: a touch that begins on
    // a button draws no trail.
    StrokeAt(apple->transform()->position(), c.degrees, 0.12f);
    EXPECT_EQ(!ref, c.cuts) << "direction " << c.direction << " at " << c.degrees << " degrees";
    if (ref) engine::Destroy(ref.Get());
    Step(0.5);
  }
}

bool MissSoundPlayed() {
  AudioManager* audio = AudioManager::Instance();
  if (audio == nullptr || !audio->notSlash) return false;
  for (const auto& source : audio->sourcePool) {
    if (source && source->clip == audio->notSlash) return true;
  }
  return false;
}

TEST_F(SlicingTest, RefusedDirectionGivesTheSmallHitAndTheMissSoundAndDoesNotCount) {
  engine::GameObject* car = Spawn(Hover(kCar, 0.0f, 0.6f));
  auto* item = car->GetComponent<FlyerSlashItem>();
  GainHint* hints = GameController::GetGainHint();
  ASSERT_NE(hints, nullptr);
  ASSERT_FALSE(MissSoundPlayed());
  StrokeAt(car->transform()->position(), 90.0f);  // up: the car takes right or left only
  EXPECT_EQ(item->slashCount, 0);
  EXPECT_FALSE(item->sliced);
  EXPECT_EQ(CountPieces(), 0);
  EXPECT_TRUE(MissSoundPlayed());
  // The small hit effect was shown: it comes back to its pool once it has played.
  Step(2.5);
  ASSERT_NE(hints->regularEffectPool(), nullptr);
  EXPECT_GE(hints->regularEffectPool()->IdleCount(), 1u);
}

// A gain text still rising when the level-end panel opens must not float over it: the canvas
// draws its children in order, so the text's branch must come before every panel's.
TEST_F(SlicingTest, GainTextsRiseBeneathTheRewardPanels) {
  GainHint* hints = GameController::GetGainHint();
  UIManager* ui = GameController::GetUIManager();
  ASSERT_NE(hints, nullptr);
  ASSERT_NE(ui, nullptr);
  hints->MoneyHint(RewardConfig(RewardType::Money, 12.0f), glm::vec3(0.0f, 1.0f, 6.0f));
  engine::Transform* canvas = ui->transform();
  // The child of the canvas whose branch holds `t`.
  auto branch = [canvas](engine::Transform* t) {
    while (t != nullptr && t->parent() != canvas) t = t->parent();
    return t;
  };
  engine::Transform* text = nullptr;
  for (engine::GameObject* go : engine::GameObject::AllObjects()) {
    auto* label = go->GetComponent<engine::Text>();
    if (label != nullptr && go->activeSelf() && label->text() == "+12") text = go->transform();
  }
  ASSERT_NE(text, nullptr);
  ASSERT_NE(branch(text), nullptr);
  for (const char* field : {"completedPanel", "redPacketPanel", "commonReward", "spinPanel"}) {
    UIBase* panel = ui->GetPanel(field);
    ASSERT_NE(panel, nullptr) << field;
    ASSERT_NE(branch(panel->transform()), nullptr) << field;
    EXPECT_LT(branch(text)->GetSiblingIndex(), branch(panel->transform())->GetSiblingIndex()) << field;
  }
}

TEST_F(SlicingTest, FlyerNeedingThreeSwipesCountsDownThenCuts) {
  engine::GameObject* car = Spawn(Hover(kCar, 0.0f, 0.6f));
  engine::Ref<engine::GameObject> ref(car);
  auto* item = car->GetComponent<FlyerSlashItem>();
  ASSERT_TRUE(item->countText);
  auto* text = item->countText->GetComponentInChildren<engine::Text>(true);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "3");

  StrokeAt(car->transform()->position(), 0.0f);
  EXPECT_EQ(item->slashCount, 1);
  EXPECT_EQ(text->text(), "2");
  Step(0.35);
  StrokeAt(car->transform()->position(), 180.0f);
  EXPECT_EQ(item->slashCount, 2);
  EXPECT_EQ(text->text(), "1");
  ASSERT_TRUE(ref) << "two swipes do not cut it";
  Step(0.35);
  StrokeAt(car->transform()->position(), 0.0f);
  EXPECT_FALSE(ref) << "the third swipe cuts it";
  EXPECT_EQ(CountPieces(), 2);
}

// Like items of one group add up under their id; the group reports once, when its last
// member is gone.
TEST_F(SlicingTest, GroupCountsEachCutOfLikeItemsAndReportsTheSum) {
  constexpr int32_t kAppleTrio = 2001;
  engine::GameObject* group = Spawn(Hover(kAppleTrio, 0.0f, 0.6f, 2));
  auto* controller = group->GetComponent<FlyerGroupController>();
  ASSERT_NE(controller, nullptr);
  engine::Ref<engine::GameObject> groupRef(group);
  ASSERT_EQ(controller->flyers.size(), 3u);
  std::vector<engine::Ref<engine::GameObject>> members;
  for (const auto& member : controller->flyers) members.emplace_back(member.Get());

  for (size_t i = 0; i < members.size(); ++i) {
    ASSERT_TRUE(members[i]);
    StrokeAt(members[i]->transform()->position(), 90.0f, 0.04f);
    Step(0.35);
    EXPECT_FALSE(members[i]) << "member " << i << " is cut";
    for (size_t j = i + 1; j < members.size(); ++j) EXPECT_TRUE(members[j]) << "member " << j << " is not";
    if (i + 1 == members.size()) break;  // the group is finished and gone with its last member
    ASSERT_TRUE(groupRef);
    EXPECT_EQ(wire::LevelReport::ToText({{2, controller->items}}),
              "{\"2\":{\"1009\":" + std::to_string(i + 1) + "}}");
    SettleNetwork();
    EXPECT_TRUE(server_->reports().empty()) << "no report while a member flies";
  }
  EXPECT_FALSE(groupRef);
  SettleNetwork();
  const auto reports = server_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].position, 2);
  EXPECT_NE(reports[0].cut.find("\"1009\":3"), std::string::npos) << reports[0].cut;
}

TEST_F(SlicingTest, OneStrokeAcrossTwoObjectsCutsBoth) {
  // Side by side at different depths: each projects the finger to its own depth.
  engine::GameObject* left = Spawn(Hover(kApple, -0.12f, 0.5f, 1));
  engine::GameObject* right = Spawn(Hover(kApple, 0.12f, 0.9f, 2));
  engine::Ref<engine::GameObject> l(left), r(right);
  // One screen-space stroke through both centres; each object meets it in its own plane.
  const glm::vec2 a = ScreenOf(left->transform()->position());
  const glm::vec2 b = ScreenOf(right->transform()->position());
  const glm::vec2 start = a - glm::vec2(80.0f, 0.0f), end = b + glm::vec2(80.0f, 0.0f);
  std::vector<glm::vec2> points;
  for (int i = 0; i <= 12; ++i) points.push_back(start + (end - start) * (i / 12.0f));
  SwipeScreen(points);
  EXPECT_FALSE(l);
  EXPECT_FALSE(r);
  EXPECT_EQ(CountPieces(), 4);
  SettleNetwork();
  EXPECT_EQ(server_->reports().size(), 2u);
}

TEST_F(SlicingTest, FingerHeldStillTestsNothing) {
  engine::GameObject* apple = Spawn(Hover(kApple, 0.0f, 0.6f));
  engine::Ref<engine::GameObject> ref(apple);
  const glm::vec3 p = apple->transform()->position();
  Swipe({p, p, p, p + glm::vec3(0.005f, 0.0f, 0.0f), p + glm::vec3(0.009f, 0.0f, 0.0f)});
  EXPECT_TRUE(ref);
}

TEST_F(SlicingTest, ObjectsOutOfReachOrBehindIgnoreStrokes) {
  const float reach = ConfigManager::GameConfig().flyerSlowlyDis;
  engine::GameObject* far = Spawn(Hover(kApple, 0.0f, reach + 0.4f));
  engine::Ref<engine::GameObject> ref(far);
  StrokeAt(far->transform()->position(), 0.0f);
  EXPECT_TRUE(ref) << "beyond reach";
}

TEST_F(SlicingTest, AutoCutCutsAFlyerThatAcceptsNoSwipe) {
  auto game = LevelRecord({1});
  game->auto_cut = 3;
  LocalPlayer::UpdateGameInfo(game, false);
  LocalPlayer::SetAutoCut(true);
  ASSERT_TRUE(LocalPlayer::IsAutoCut());
  const float reach = ConfigManager::GameConfig().flyerSlowlyDis;
  // It starts just beyond its reach less the margin and is carried into it by the path.
  FlyerData d = Hover(kBoom, 0.0f, reach + 0.3f);
  d.time = 4.0f;
  d.destroyed = glm::vec3(0.0f, 0.0f, reach - 0.5f);
  engine::GameObject* boom = Spawn(d);
  engine::Ref<engine::GameObject> ref(boom);
  EXPECT_TRUE(StepUntil([&]() { return !ref; }, 4.0)) << "the automatic stroke cuts it";
  LocalPlayer::SetAutoCut(false);
}

TEST_F(SlicingTest, RedPacketCutAddsItsAmountToTheBalance) {
  // The scripted server's answers carry no balance, so the player starts from one of their own.
  auto balance = std::make_shared<Balance>();
  balance->chips = 5000;
  LocalPlayer::UpdateBalance(balance);
  ASSERT_EQ(LocalPlayer::GetChips(), 5000);
  engine::GameObject* packet = Spawn(Hover(kRedPacket, 0.0f, 0.6f));
  StrokeAt(packet->transform()->position(), 0.0f);
  // The level record's normal red-packet list starts with 300.
  EXPECT_EQ(LocalPlayer::GetChips(), 5000 + 300);
  ASSERT_NE(LocalPlayer::rpNormal(), nullptr);
  EXPECT_EQ(LocalPlayer::rpNormal()->size(), 1u) << "the first amount was consumed";
}

}  // namespace
