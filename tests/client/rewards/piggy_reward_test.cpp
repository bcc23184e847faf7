// The piggy-bank lottery: how its cells are laid out and drawn, and draws in the game scene
// against the reference server, paid, refused and cut off.
#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "client/game/game_controller.h"
#include "client/game/tap_to_play.h"
#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/rewards/piggy_reward.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "engine/core/random.h"
#include "engine/core/random_tool.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/http/http_client.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

// Amounts rise by 100 from cell to cell, so two rewards with the same order can still be told
// apart: in the layout test below the two "9"s are worth 200 and 800.
std::vector<wire::Ptr<RewardInfo>> Config(std::initializer_list<const char*> orders) {
  std::vector<wire::Ptr<RewardInfo>> list;
  float amount = 100;
  for (const char* order : orders) {
    auto info = std::make_shared<RewardInfo>();
    info->order = order;
    info->type = 1;
    info->amount = amount;
    amount += 100;
    list.push_back(info);
  }
  return list;
}

TEST(PiggyRewardLayout, TheLastNineGoesInTheMiddleAndOnlyOuterCellsSwap) {
  // Two "9"s: the later one takes the middle, the earlier stays among the others.
  const auto configured = Config({"1", "9", "2", "3", "4", "5", "6", "9", "7"});
  std::vector<wire::Ptr<RewardInfo>> afterMiddle = configured;
  // The last "9" is at index 7 and trades places with the "4" at index 4, giving 1, 9, 2, 3, 9, 5,
  // 6, 4, 7. This is the arrangement that the random swaps start from.
  std::swap(afterMiddle[7], afterMiddle[4]);
  int kept[4] = {0, 0, 0, 0};
  std::map<std::string, int> atZero;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    // Fixed seeds make all 200 arrangements repeatable, so the counts below cannot change from run
    // to run.
    engine::Random::Seed(seed);
    const auto cells = PiggyReward::Arrange(configured);
    ASSERT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells[4], configured[7]) << "seed " << seed;
    auto sorted = cells;
    auto expected = configured;
    // These are shared pointers, so sorting and comparing them goes by identity: each configured
    // reward must appear exactly once, with none lost, doubled or replaced by an equal copy.
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected) << "the cells are the configured rewards";
    for (int i = 0; i < 4; ++i) kept[i] += cells[i] == afterMiddle[i] ? 1 : 0;
    // Cell 0 is touched by its own toss only: it keeps its reward or takes one from cells 5-8.
    const bool fromBack = std::find(afterMiddle.begin() + 5, afterMiddle.end(), cells[0]) != afterMiddle.end();
    EXPECT_TRUE(cells[0] == afterMiddle[0] || fromBack) << "seed " << seed;
    ++atZero[cells[0]->order];
  }
  // Each outer front cell keeps its reward on about half the tosses.
  for (int i = 0; i < 4; ++i) {
    // An even toss keeps about 100 of 200, with a standard deviation near 7, so limits of 60 and
    // 140 catch a biased toss without being tight.
    EXPECT_GT(kept[i], 60) << "cell " << i;
    EXPECT_LT(kept[i], 140) << "cell " << i;
  }
  // Cell 0 may show "1", its own, or "5", "6", "4" and "7" from the back cells. All five must turn
  // up over the seeds.
  EXPECT_EQ(atZero.size(), 5u) << "its own and each of the four back rewards";
}

TEST(PiggyRewardLayout, PicturesByAmountAndRevealedOutcomes) {
  // Each limit belongs to the lower picture: 300 still gives 2 and 301 gives 3. Above 500 the
  // picture stays at 4.
  const std::pair<float, int> pictures[] = {{100, 0}, {101, 1}, {200, 1}, {201, 2}, {300, 2},
                                            {301, 3}, {500, 3}, {501, 4}, {5000, 4}};
  for (const auto& [amount, picture] : pictures) EXPECT_EQ(PiggyReward::PictureIndex(amount), picture) << amount;

  std::vector<int32_t> next(30);
  std::iota(next.begin(), next.end(), 1);
  EXPECT_EQ(PiggyReward::Revealed(next, 1), std::vector<int32_t>{1});
  // Twenty tickets reveal twenty-five outcomes, five more than were paid for. With only seven
  // known the answer is those seven, and with none it is empty.
  EXPECT_EQ(PiggyReward::Revealed(next, 20).size(), 25u);
  EXPECT_EQ(PiggyReward::Revealed(std::vector<int32_t>(next.begin(), next.begin() + 7), 20).size(), 7u);
  EXPECT_TRUE(PiggyReward::Revealed({}, 1).empty());
}

class PiggyRewardSceneTest : public ServerSceneTest {
 protected:
  void AdjustRules(nlohmann::json& rules) override {
    // One cleared level then pays for a draw of twenty and leaves exactly one ticket for a single
    // draw.
    rules["chips_box"]["keys_per_level"] = keysPerLevel;
    // Puts a reward of at least 3000 on the board, so that the draw test meets a cell in the big
    // prize's colour.
    rules["config"]["chips_box"]["key_rewards"][8]["amount"] = 3000;
  }
  void SetUp() override {
    ServerSceneTest::SetUp();
    // A failed assertion in the base set-up returns only from that function, so it has to be
    // noticed here before the scene is used. The tests do the same after their helpers.
    if (HasFatalFailure()) return;
    // The start-up's own requests and pop-ups settle first, so none of their answers lands on
    // the records a test sets.
    StepFor(1.0);
    ASSERT_TRUE(StepUntil([] { return engine::HttpClient::Instance().Pending() == 0; }, 20));
    panel = dynamic_cast<PiggyReward*>(ui->GetPanel("piggyReward"));
    ASSERT_NE(panel, nullptr);
  }

  // Clears a level, which pays tickets, and logs in again to read the box.
  void EarnTickets() {
    TapToPlay::first = false;
    for (engine::GameObject* go : engine::GameObject::AllObjects()) {
      if (auto* prompt = go->GetComponent<TapToPlay>(); prompt && go->activeInHierarchy()) prompt->OnTap();
    }
    ASSERT_TRUE(StepUntil([] { return GameController::IsGameStarted(); }, 30));
    ASSERT_TRUE(StepUntil([] { return GameController::IsCompletedShown(); }, 120));
    // The server must have taken the level's completion before the login is sent, or the login
    // could answer with the box as it was before the tickets.
    ASSERT_TRUE(StepUntil([] { return ApiManager::IsGameCompleted(); }, 20));
    bool answered = false;
    ApiManager::Login([&](std::shared_ptr<LoginBean> login) {
      LocalPlayer::UpdateLoginData(login);
      answered = true;
    });
    // The callback writes to a local variable, so the function waits here for the answer before it
    // returns.
    ASSERT_TRUE(StepUntil([&] { return answered; }, 20));
  }

  void Open() {
    ui->Clear();
    ui->ShowPiggyReward();
    StepFor(0.5);
    ASSERT_EQ(ui->Top(), panel);
  }

  std::string ToastText() {
    Toast* toast = Toast::Instance();
    return toast && toast->text ? toast->text->text() : std::string();
  }

  int Marked() const { return std::accumulate(panel->marked().begin(), panel->marked().end(), 0); }

  int keysPerLevel = 21;
  PiggyReward* panel = nullptr;
};

TEST_F(PiggyRewardSceneTest, DrawsRevealTheServersOutcomesAndPayThem) {
  EarnTickets();
  if (HasFatalFailure()) return;
  ASSERT_EQ(LocalPlayer::GetChipsBoxKeyCount(), 21);
  Open();
  if (HasFatalFailure()) return;
  ASSERT_EQ(panel->rewards.size(), 9u);
  EXPECT_EQ(panel->rewards[4]->order, "9");
  EXPECT_EQ(panel->surplus->text(), "当前抽奖券：21");
  for (size_t i = 0; i < 9; ++i) {
    const bool bigPrize = panel->rewards[i]->amount >= 3000;
    EXPECT_EQ(panel->items[i]->color(), bigPrize ? panel->big : panel->nor) << i;
    auto* text = panel->items[i]->transform()->Find("Text")->gameObject()->GetComponent<engine::Text>();
    // The cast drops the decimals that to_string would print for a float: 100 reads "100" and not
    // "100.000000".
    EXPECT_EQ(text->text(), std::to_string(static_cast<int>(panel->rewards[i]->amount)) + "红包券");
  }

  // Twenty tickets: twenty-five outcomes, in the order the server had drawn them.
  const std::vector<int32_t> next = *LocalPlayer::GetNextChipsBoxOrder();
  // `next` is a copy taken before the draw, so the expected outcomes stay fixed whatever the draw
  // does to the player's record.
  ASSERT_GE(next.size(), 25u);
  std::map<std::string, int> expected;
  int64_t paid = 0;
  for (size_t i = 0; i < 25; ++i) {
    ++expected[std::to_string(next[i])];
    for (const auto& reward : panel->rewards) {
      if (reward->order == std::to_string(next[i])) paid += static_cast<int64_t>(reward->amount);
    }
  }
  const int64_t before = LocalPlayer::GetChips();
  panel->OnDraw20();
  EXPECT_TRUE(panel->LightRunning());
  // The answer and the light end separately: loading drops first, and the marks are compared only
  // after the light has stopped.
  ASSERT_TRUE(StepUntil([&] { return !panel->loading; }, 20));
  EXPECT_TRUE(panel->success);
  EXPECT_TRUE(panel->LightRunning()) << "the light runs for at least 3 s";
  ASSERT_TRUE(StepUntil([&] { return !panel->LightRunning(); }, 5));
  for (size_t i = 0; i < 9; ++i) {
    auto found = expected.find(panel->rewards[i]->order);
    // A cell's mark counts how often its order came up, so an outcome drawn three times must read
    // 3 and one not drawn 0.
    EXPECT_EQ(panel->marked()[i], found == expected.end() ? 0 : found->second) << i;
    EXPECT_EQ(panel->items[i]->transform()->Find("Count")->gameObject()->activeSelf(), found != expected.end());
    EXPECT_FALSE(panel->items[i]->transform()->Find("Mask")->gameObject()->activeSelf());
  }
  EXPECT_EQ(Marked(), 25);
  EXPECT_EQ(LocalPlayer::GetChips(), before + paid);
  EXPECT_EQ(panel->surplus->text(), "当前抽奖券：1");

  // One ticket left: the twenty-draw is refused locally, the single draw goes through.
  panel->OnDraw20();
  EXPECT_FALSE(panel->loading);
  EXPECT_EQ(ToastText(), "抽奖券不足");
  panel->OnDraw();
  EXPECT_TRUE(panel->loading);
  ASSERT_TRUE(StepUntil([&] { return !panel->LightRunning(); }, 20));
  EXPECT_TRUE(panel->success);
  // The single draw starts the marks afresh: the total is 1, not 26.
  EXPECT_EQ(Marked(), 1);
  EXPECT_EQ(LocalPlayer::GetChipsBoxKeyCount(), 0);
}

TEST_F(PiggyRewardSceneTest, ARefusedDrawEndsTheLightWithoutMarkingOrPaying) {
  // The client believes in tickets the server never gave.
  auto box = std::make_shared<ChipsBoxInfo>(*LocalPlayer::chipsBoxInfo());
  // The record is copied before it is changed, so the shared one is not edited in place. Three
  // tickets let the draw past the local check and on to the server.
  box->key_count = 3;
  LocalPlayer::UpdateChipsBoxInfo(box);
  Open();
  if (HasFatalFailure()) return;
  const int64_t before = LocalPlayer::GetChips();
  panel->OnDraw();
  ASSERT_TRUE(StepUntil([&] { return !panel->LightRunning(); }, 20));
  EXPECT_FALSE(panel->success);
  EXPECT_EQ(Marked(), 0);
  EXPECT_EQ(LocalPlayer::GetChips(), before);
  EXPECT_EQ(LocalPlayer::GetChipsBoxKeyCount(), 3) << "the record stays as it was";
}

TEST_F(PiggyRewardSceneTest, ALostConnectionEndsTheLightAfterItsRetries) {
  auto box = std::make_shared<ChipsBoxInfo>(*LocalPlayer::chipsBoxInfo());
  box->key_count = 1;
  LocalPlayer::UpdateChipsBoxInfo(box);
  Open();
  if (HasFatalFailure()) return;
  // The server goes away only after the panel is open, so the draw is the request that meets the
  // lost connection.
  server_.reset();
  panel->OnDraw();
  ASSERT_TRUE(StepUntil([&] { return !panel->LightRunning(); }, 60)) << "the light would run until the network came back";
  EXPECT_FALSE(panel->success);
  EXPECT_FALSE(panel->loading);
  EXPECT_EQ(Marked(), 0);
  // The ticket is still there, because a draw without an answer must not spend it.
  EXPECT_EQ(LocalPlayer::GetChipsBoxKeyCount(), 1);
}

}  // namespace
