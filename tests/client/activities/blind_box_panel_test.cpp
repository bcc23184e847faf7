// The blind box: the animation names of an opening and their shuffle, the prize formula for a
// table of tables and worths, and the panel in the game scene against the reference server,
// where an opening plays the boxes one after another and shows the prize the server paid.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <set>
#include <string>
#include <vector>

#include "client/activities/blind_box_panel.h"
#include "client/activities/blind_box_reward_panel.h"
#include "client/game/red_packet.h"
#include "client/net/wire/json_interface.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/random.h"
#include "engine/ui/button.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

using BlinkBox::BlindBoxPanel;
using Names = std::vector<std::string>;

TEST(BlindBoxAnimations, EachWinningBoxOpensWithOpen2AndTheRestWithOpen3) {
  struct Case {
    int32_t wins;
    Names names;
  } cases[] = {
      {0, {"open_3", "open_3", "open_3"}},
      {1, {"open_2", "open_3", "open_3"}},
      {2, {"open_2", "open_2", "open_3"}},
      {3, {"open_2", "open_2", "open_2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wins);
    EXPECT_EQ(BlindBoxPanel::AnimationNames(c.wins), c.names);
  }
}

TEST(BlindBoxAnimations, TheShuffleMovesEveryEntrySoOneWinNeverLandsOnTheFirstBox) {
  std::set<size_t> landed;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    engine::Random::Seed(seed);
    Names names = BlindBoxPanel::AnimationNames(1);
    BlindBoxPanel::Shuffle(names);
    ASSERT_EQ(names.size(), 3u);
    ASSERT_EQ(std::count(names.begin(), names.end(), "open_2"), 1);
    const size_t at = static_cast<size_t>(std::find(names.begin(), names.end(), "open_2") - names.begin());
    EXPECT_NE(at, 0u) << "seed " << seed;
    landed.insert(at);
  }
  // Both other boxes get it: the shuffle draws, it is not a fixed rotation.
  EXPECT_EQ(landed, (std::set<size_t>{1, 2}));
}

TEST(BlindBoxPrize, TheFirstPairWhoseTestHoldsSetsTheFactor) {
  auto box = JsonInterface::ToObject<BlindBox>(R"({"ad2chips":{
      "1":{"operation":">=","options":[[0.05,2],[0.01,1.5]]},
      "2":{"operation":"<","options":[[0.01,9],[1.0,3]]},
      "3":{"operation":"<=","options":[[0.0,4]]}}})");
  ASSERT_TRUE(box);
  struct Case {
    const char* what;
    int32_t wins;
    double value;
    int32_t prize;
  } cases[] = {
      {"0.02 passes the second threshold", 1, 0.02, 300},
      {"the first pair wins when both hold", 1, 0.05, 1000},
      {"no pair holds", 1, 0.005, 0},
      {"rounded up after single precision", 1, 0.0123, 185},  // 184.5 -> 185
      {"'<' takes the first threshold above", 2, 0.02, 600},
      {"'<' below both thresholds takes the first", 2, 0.005, 450},
      {"ad level 0: the value counts as 0, and so does the prize", 3, 0.0, 0},
      {"no table for that count", 4, 0.02, 0},
      {"no winning box", 0, 0.02, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BlindBoxPanel::Prize(*box, c.wins, c.value), c.prize);
  }
  EXPECT_EQ(BlindBoxPanel::Prize(BlindBox{}, 1, 0.02), 0) << "a record without tables";
}

TEST(BlindBoxHistoryRow, AWinnersNameCannotRestyleTheRow) {
  BlindBoxRecent entry;
  entry.name = "<size=200>大奖</size>";
  entry.chips = 123456;
  const std::string row = BlinkBox::BlindBoxRewardPanel::RowDesc(entry);
  EXPECT_EQ(engine::RichText::StripTags(row), "<size=200>大奖</size>鸿福天降,瓜分1%红包池，共计123,456红包币");
  // One styled run in the pink of names, the name's own tags shown as typed.
  const auto runs = engine::RichText::Parse(row);
  ASSERT_FALSE(runs.empty());
  for (const auto& run : runs) EXPECT_FALSE(run.size) << "the name changed the size";
}

// Every opening wins two boxes, and the prize factor is the same over the whole range the
// scripted videos are worth (0.02 to 0.04), so the test knows what the server pays.
class BlindBoxSceneTest : public ServerSceneTest {
 protected:
  void AdjustRules(nlohmann::json& rules) override {
    rules["accounts"]["abtests"]["ad2chips"] = {"A"};  // ad level 1: the worth counts
    rules["mystery"]["daily_openings"] = 2;
    rules["mystery"]["weights"] = {0, 1, 0};
    rules["mystery"]["ad2chips"]["2"] = {{"operation", ">="}, {"options", {{0.5, 9.0}, {0.01, 1.5}}}};
  }
  void SetUp() override {
    ServerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    ui->onPanelRequested.AddListener([this](const std::string& field, const std::any& data) {
      if (field != "commonReward") return;
      if (const auto* p = std::any_cast<RedPacket>(&data)) rewards.push_back(*p);
    });
  }
  BlindBoxPanel* Open() {
    ui->ShowBlindBox();
    auto* panel = dynamic_cast<BlindBoxPanel*>(ui->GetPanel("blindboxPanel"));
    EXPECT_NE(panel, nullptr);
    if (panel) {
      EXPECT_TRUE(StepUntil([panel] { return !panel->loading; }, 10));
    }
    return panel;
  }
  static std::string Playing(engine::SkeletonAnimation* box) {
    return box ? box->player().lastAnimationName() : "<no box>";
  }
  std::vector<RedPacket> rewards;
};

TEST_F(BlindBoxSceneTest, AnOpeningPlaysTheBoxesInTurnAndShowsThePrizeTheServerPaid) {
  BlindBoxPanel* panel = Open();
  ASSERT_TRUE(panel && panel->blindBoxInfo);
  ASSERT_TRUE(panel->ani_1 && panel->ani_2 && panel->ani_3);
  EXPECT_EQ(panel->txt_times->text(), "今日剩余2次");
  EXPECT_EQ(panel->txt_pool->text(), "红包池  10,000,000");
  EXPECT_EQ(panel->blindBoxInfo->next, 2);
  for (auto* box : {panel->ani_1.Get(), panel->ani_2.Get(), panel->ani_3.Get()}) EXPECT_EQ(Playing(box), "idle");
  const auto shown = panel->blindBoxInfo;
  const int64_t before = LocalPlayer::GetChips();

  panel->OnClickOpen();
  ASSERT_TRUE(StepUntil([panel] { return panel->playing; }, 30));
  const Names names = panel->playedNames();
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "open_2"), 2);
  // Box 1 at once, box 2 a second later, box 3 a second after that; the record stays until
  // the prize is on screen.
  EXPECT_EQ(Playing(panel->ani_1.Get()), names[0]);
  EXPECT_EQ(Playing(panel->ani_2.Get()), "idle");
  StepUntil([] { return false; }, 1.05);
  EXPECT_EQ(Playing(panel->ani_2.Get()), names[1]);
  EXPECT_EQ(Playing(panel->ani_3.Get()), "idle");
  StepUntil([] { return false; }, 1.0);
  EXPECT_EQ(Playing(panel->ani_3.Get()), names[2]);
  EXPECT_TRUE(rewards.empty());
  EXPECT_EQ(panel->blindBoxInfo, shown);
  EXPECT_EQ(LocalPlayer::GetChips(), before) << "the balance moves with the prize, not before";

  ASSERT_TRUE(StepUntil([this] { return !rewards.empty(); }, 2.1));
  EXPECT_FALSE(panel->playing);
  ASSERT_EQ(rewards.size(), 1u);
  EXPECT_TRUE(rewards[0].pop);
  // What the panel worked out is what the server paid: worth x 10000 x 1.5, rounded up.
  EXPECT_GE(rewards[0].chips, 300);
  EXPECT_LE(rewards[0].chips, 600);
  EXPECT_EQ(LocalPlayer::GetChips(), before + rewards[0].chips);
  EXPECT_NE(panel->blindBoxInfo, shown);
  EXPECT_NE(panel->blindBoxInfo, panel->blindBoxInfo_Next) << "a copy of the claim's record";
  EXPECT_EQ(panel->blindBoxInfo->life, 1);
  EXPECT_EQ(panel->txt_times->text(), "今日剩余1次");
  for (auto* box : {panel->ani_1.Get(), panel->ani_2.Get(), panel->ani_3.Get()}) EXPECT_EQ(Playing(box), "idle");
}

TEST_F(BlindBoxSceneTest, WithNoOpeningLeftTheButtonOnlyTellsThePlayer) {
  BlindBoxPanel* panel = Open();
  ASSERT_TRUE(panel && panel->blindBoxInfo);
  panel->blindBoxInfo->life = 0;
  panel->OnClickOpen();
  StepUntil([] { return false; }, 5);
  EXPECT_FALSE(panel->loading);
  EXPECT_FALSE(panel->playing);
  EXPECT_TRUE(panel->playedNames().empty());
}

// The server has no opening left for the player while the shown record still offers one.
class BlindBoxRefusedTest : public BlindBoxSceneTest {
 protected:
  void AdjustRules(nlohmann::json& rules) override {
    BlindBoxSceneTest::AdjustRules(rules);
    rules["mystery"]["daily_openings"] = 0;
  }
};

TEST_F(BlindBoxRefusedTest, ARefusedOpeningClearsTheLoadingAndPlaysNothing) {
  BlindBoxPanel* panel = Open();
  ASSERT_TRUE(panel && panel->blindBoxInfo);
  EXPECT_EQ(panel->blindBoxInfo->life, 0);
  panel->blindBoxInfo->life = 1;
  const auto shown = panel->blindBoxInfo;
  panel->OnClickOpen();
  ASSERT_TRUE(StepUntil([panel] { return panel->loading; }, 30)) << "the video closed and the claim went out";
  ASSERT_TRUE(StepUntil([panel] { return !panel->loading; }, 30));
  StepUntil([] { return false; }, 5);
  EXPECT_FALSE(panel->playing);
  EXPECT_TRUE(panel->playedNames().empty());
  EXPECT_TRUE(rewards.empty());
  EXPECT_EQ(panel->blindBoxInfo, shown);
  // Not stuck: the buttons answer again.
  panel->OnClickList();
  StepUntil([] { return false; }, 0.5);
  EXPECT_EQ(ui->Top(), ui->GetPanel("blindboxRewardPanel"));
}

}  // namespace
