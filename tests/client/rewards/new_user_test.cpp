// The new-user task board in the game scene against the reference server: the sixth and
// seventh days stay locked until the days before them are completed, the rows show the
// selected day's targets and states, the first two days claim without a video and later days
// only after one, and redemptions ask for enough points.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "client/ads/advertising_manager.h"
#include "client/game/game_controller.h"
#include "client/game/topbar.h"
#include "client/player/local_player.h"
#include "client/rewards/new_user.h"
#include "client/rewards/sign_in_panel.h"
#include "client/rewards/wheel.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/http/http_client.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

// Checks the board against two kinds of state. For drawing and locking, Tasks puts a made-up
// record straight into LocalPlayer; the sign-in test works on the server's own answers, and the
// last test sets a made-up record against a server that disagrees. The fixture fetches the panel
// once start-up has settled, Open shows it, and the free helpers then read or press parts of its
// layout by child path.
engine::GameObject* ChildOf(engine::GameObject* go, const char* path) {
  engine::Transform* t = go ? go->transform()->Find(path) : nullptr;
  return t ? t->gameObject() : nullptr;
}
std::string TextOf(engine::GameObject* go, const char* path) {
  engine::GameObject* c = ChildOf(go, path);
  auto* t = c ? c->GetComponent<engine::Text>() : nullptr;
  return t ? t->text() : "<none>";
}
// A missing child counts as not shown, the same as an inactive one. Only the child's own flag is
// read, not its parents'.
bool Shown(engine::GameObject* go, const char* path) {
  engine::GameObject* c = ChildOf(go, path);
  return c && c->activeSelf();
}
// Gives the sprite's name, which is what the panel's sprites and btnStates lists are compared
// with.
std::string SpriteOf(engine::GameObject* go) {
  auto* image = go ? go->GetComponent<engine::Image>() : nullptr;
  return image && image->sprite() ? image->sprite()->name : "<none>";
}
// Invokes the click event directly, so neither pointer position nor what covers the button plays a
// part.
void Press(engine::GameObject* go) {
  auto* button = go ? go->GetComponent<engine::Button>() : nullptr;
  ASSERT_NE(button, nullptr);
  button->onClick.Invoke();
}
// Empty when no toast is up, so a test that expects a message also proves the toast is showing.
std::string ToastText() {
  Toast* toast = Toast::Instance();
  return toast && toast->isShowing() && toast->text ? toast->text->text() : "";
}

class NewUserSceneTest : public ServerSceneTest {
 protected:
  void AdjustRules(nlohmann::json& rules) override {
    // The first day's sign-in pays enough points for the first redemption.
    rules["config"]["task"]["redeem"][0]["need"] = 10;
  }
  void SetUp() override {
    ServerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    SettleStartUp();
    if (HasFatalFailure()) return;
    panel = dynamic_cast<NewUser*>(ui->GetPanel("newUser"));
    ASSERT_NE(panel, nullptr);
    // Day and Row index these lists without a bounds check, so the sizes are settled here first.
    ASSERT_EQ(panel->days.size(), 7u);
    ASSERT_EQ(panel->items.size(), 4u);
  }
  // The client's view of the tasks, whatever the server holds: each task's count and days
  // claimed (sign-ins, videos, ingots, spins).
  void Tasks(std::array<int32_t, 4> values, std::array<int32_t, 4> levels, int32_t score,
             std::vector<int32_t> redeemed = {0, 0}) {
    // Each call builds a whole new record that replaces the client's; nothing carries over from
    // the previous one. Without the last argument neither redemption is taken.
    auto task = std::make_shared<TaskInfo>();
    task->progress = std::make_shared<TaskProgress>();
    // Orders count from 1 and the arrays from 0: entry(3), the ingots, takes values[2] and
    // levels[2].
    auto entry = [&](int32_t order) {
      auto info = std::make_shared<TaskProgressInfo>();
      info->order = order;
      info->value = values[order - 1];
      // The level counts claimed days, so 1 means day 0 is claimed and day 1 comes next.
      info->level = levels[order - 1];
      info->target = NewUser::TaskTarget(order, info->level);
      return info;
    };
    task->progress->sign = entry(1);
    task->progress->ad = entry(2);
    task->progress->ingot = entry(3);
    task->progress->spin = entry(4);
    task->score = score;
    task->redeemed = redeemed;
    LocalPlayer::UpdateTaskInfo(task);
  }
  // Set the record with Tasks before this; when it changes under an open board, call
  // RefreshPoints, as the redemption test does.
  void Open() {
    ui->ShowNewUser();
    StepFor(0.5);
    ASSERT_EQ(ui->Top(), panel);
  }
  // Days are numbered from 0 here but rows from 1: Day(2) is the third day, while Row(2) is the
  // videos' row.
  engine::GameObject* Day(int d) { return panel->days[static_cast<size_t>(d)].Get(); }
  engine::GameObject* Row(int order) { return panel->items[static_cast<size_t>(order - 1)].Get(); }
  NewUser* panel = nullptr;
};

TEST_F(NewUserSceneTest, TheHudsGiftButtonOpensTheBoardAndItsCloseButtonClosesIt) {
  Topbar* hud = GameController::GetTopbar();
  ASSERT_NE(hud, nullptr);
  engine::Transform* entry = hud->transform()->Find("newUser");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->gameObject()->activeSelf());
  Press(entry->gameObject());
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), panel);
  Press(panel->closeButton->gameObject());
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), nullptr);
}

TEST_F(NewUserSceneTest, TheSixthAndSeventhDaysOpenOnlyAfterTheDaysBeforeThemAreCompleted) {
  struct Case {
    int32_t daysDone;  // every task claimed this many days: days 0 .. daysDone-1 completed
    bool sixthOpen, seventhOpen;
  };
  const auto& sprites = panel->sprites;
  ASSERT_EQ(sprites.size(), 3u);
  // The cases sit on both sides of each threshold: the sixth day (index 5) is closed at 3
  // completed days and open at 4, the seventh (index 6) closed at 5 and open at 6.
  for (const Case& c : {Case{0, false, false}, Case{3, false, false}, Case{4, true, false}, Case{5, true, false},
                        Case{6, true, true}}) {
    SCOPED_TRACE(c.daysDone);
    // The panel keeps its highest completed day and its selection between openings, so both go
    // back to 0 or a case would start from the previous one's state.
    panel->completedLevel = 0;
    panel->level = 0;
    const int32_t n = c.daysDone;
    // For n = 4 this is 4 sign-ins, 12 videos, 20 ingots and 4 spins, each claimed for 4 days.
    Tasks({n, n * 3, n * 5, n}, {n, n, n, n}, 0);
    Open();
    for (auto [d, open] : {std::pair{5, c.sixthOpen}, {6, c.seventhOpen}}) {
      // Sprite 0 is the open day's picture, 1 the locked one's and 2 the selected one's.
      EXPECT_EQ(SpriteOf(Day(d)), sprites[open ? 0 : 1]) << d;
      auto* number = ChildOf(Day(d), "Text")->GetComponent<engine::Text>();
      EXPECT_EQ(number->color(), open ? panel->nor : panel->dis) << d;
      Press(Day(d));
      if (open) {
        EXPECT_EQ(panel->level, d);
        EXPECT_EQ(SpriteOf(Day(d)), sprites[2]) << "the selected picture";
        EXPECT_EQ(number->color(), panel->red);
      } else {
        EXPECT_EQ(panel->level, 0) << "a locked day is not selected";
        EXPECT_EQ(ToastText(), NewUser::kLocked);
      }
      // Selects the first day again; otherwise, with both days open, the seventh would be pressed
      // while the sixth was still selected, and a locked day's check for level 0 would depend on
      // the order.
      panel->OnDay(0);
    }
    ui->Clear();
  }
  // The highest completed day seen is kept: a stale record does not lock the days again.
  Tasks({0, 0, 0, 0}, {0, 0, 0, 0}, 0);
  Open();
  // The last case completed six days, so the highest index is 5, and the all-zero record must not
  // lower it.
  EXPECT_EQ(panel->completedLevel, 5);
  Press(Day(6));
  EXPECT_EQ(panel->level, 6);
}

TEST_F(NewUserSceneTest, RowsShowTheSelectedDaysTargetsAndWhatCanBeDoneWithThem) {
  // Sign-ins: day 0 claimed. Videos: 12 watched, nothing claimed. Ingots: 2. Spins: none.
  Tasks({1, 12, 2, 0}, {1, 0, 0, 0}, 25);
  Open();
  EXPECT_EQ(panel->balance->text(), "当前贡献值：25");
  EXPECT_EQ(TextOf(Row(1), "Title"), "签到1天");
  EXPECT_TRUE(Shown(Row(1), "Claimed"));
  // A row shows one state at a time: claimed, ready to claim, or still to do.
  EXPECT_FALSE(Shown(Row(1), "btnGo") || Shown(Row(1), "btnClaim"));
  EXPECT_EQ(TextOf(Row(2), "Title"), "累计观看3个视频");
  // The count is not capped at the target.
  EXPECT_EQ(TextOf(Row(2), "bt/Text"), "12/3");
  EXPECT_EQ(TextOf(Row(2), "bt/Image/Text"), "贡献值+10");
  EXPECT_TRUE(Shown(Row(2), "btnClaim"));
  EXPECT_FALSE(Shown(Row(2), "btnClaim/Image")) << "no video on the first day";
  EXPECT_EQ(ChildOf(Row(2), "btnClaim/Text")->GetComponent<engine::RectTransform>()->anchoredPosition().x, 0.0f);
  EXPECT_EQ(TextOf(Row(3), "Title"), "切5个元宝");
  EXPECT_EQ(TextOf(Row(3), "bt/Text"), "2/5");
  EXPECT_TRUE(Shown(Row(3), "btnGo"));
  EXPECT_EQ(TextOf(Row(4), "Title"), "转1次转盘");
  EXPECT_TRUE(Shown(Row(4), "btnGo"));
  // A dot on the days with something to claim: the videos reach days 0 to 2.
  for (int d = 0; d < 7; ++d) {
    EXPECT_EQ(TextOf(Day(d), "day"), "第" + std::to_string(d + 1) + "天");
    // Twelve videos cover the first day's 3 and the third day's 10. The other tasks add no dot:
    // the one sign-in is claimed, 2 ingots fall short of 5, and there are no spins.
    EXPECT_EQ(Shown(Day(d), "dot"), d <= 2) << d;
  }

  panel->OnDay(2);
  EXPECT_EQ(TextOf(Row(2), "Title"), "累计观看10个视频");
  EXPECT_EQ(TextOf(Row(2), "bt/Image/Text"), "贡献值+15");
  EXPECT_TRUE(Shown(Row(2), "btnClaim/Image")) << "from the third day a claim costs a video";
  // The label moves aside to make room for the video mark; without the mark it sits at 0.
  EXPECT_EQ(ChildOf(Row(2), "btnClaim/Text")->GetComponent<engine::RectTransform>()->anchoredPosition().x,
            NewUser::kMarkTextX);
  EXPECT_EQ(TextOf(Row(1), "Title"), "签到3天");
  EXPECT_TRUE(Shown(Row(1), "btnGo")) << "one sign-in of three";

  // The wheel's row leads to the wheel; the videos' only closes the board.
  Press(ChildOf(Row(4), "btnGo"));
  StepFor(0.5);
  EXPECT_NE(dynamic_cast<Wheel*>(ui->Top()), nullptr);
  ui->Clear();
  Open();
  // Called directly because 12 watched videos give this row a claim button, not a go button.
  panel->OnGo(2);
  EXPECT_EQ(ui->Top(), nullptr);
}

TEST_F(NewUserSceneTest, RedemptionCardsShowTheirNeedAndAskForEnoughPoints) {
  const int32_t need = LocalPlayer::GetTaskRedeemNeedByOrder(1);
  const int32_t second = LocalPlayer::GetTaskRedeemNeedByOrder(2);
  // The order matters below: a score equal to the first need must still be too small for the
  // second.
  ASSERT_GT(second, need);
  Tasks({0, 0, 0, 0}, {0, 0, 0, 0}, need - 1);
  Open();
  EXPECT_EQ(panel->t50->text(), std::to_string(LocalPlayer::GetTaskRedeemChipsByOrder(1)));
  EXPECT_EQ(panel->d50->text(), std::to_string(need) + "贡献值可领取");
  EXPECT_EQ(panel->d100->text(), std::to_string(second) + "贡献值可领取");
  // State 1 is the picture for too few points, state 0 for enough.
  EXPECT_EQ(SpriteOf(panel->b50->gameObject()), panel->btnStates[1]);
  Press(panel->b50->gameObject());
  EXPECT_FALSE(panel->loading);
  EXPECT_EQ(ToastText(), NewUser::kNotEnough);

  Tasks({0, 0, 0, 0}, {0, 0, 0, 0}, need, {1, 0});
  panel->RefreshPoints();
  EXPECT_FALSE(panel->b50->gameObject()->activeSelf()) << "redeemed";
  EXPECT_TRUE(panel->c50->activeSelf());
  EXPECT_TRUE(panel->b100->gameObject()->activeSelf());
  EXPECT_FALSE(panel->c100->activeSelf());
  EXPECT_EQ(SpriteOf(panel->b100->gameObject()), panel->btnStates[1]);
  // Exactly the needed score is enough.
  Tasks({0, 0, 0, 0}, {0, 0, 0, 0}, second);
  panel->RefreshPoints();
  EXPECT_EQ(SpriteOf(panel->b100->gameObject()), panel->btnStates[0]);
}

TEST_F(NewUserSceneTest, TheFirstDaysClaimGoesWithoutAVideoAndItsPointsRedeem) {
  ASSERT_FALSE(LocalPlayer::IsSignToday());
  const auto progress = LocalPlayer::GetTaskProgress();
  ASSERT_TRUE(progress && progress->sign);
  // The number is copied out, since the sign-in's answer changes the client's progress.
  const int32_t signs = progress->sign->value;
  // The sign-in's answer tells of the task's new count.
  auto* sign = dynamic_cast<SignInPanel*>(ui->GetPanel("signPanel"));
  ASSERT_NE(sign, nullptr);
  ui->ShowSign();
  sign->OnSign();
  ASSERT_TRUE(StepUntil([] { return LocalPlayer::IsSignToday(); }, 20));
  // Being signed in and the panel's request being finished are waited for separately, so the board
  // opens with no sign-in still under way.
  ASSERT_TRUE(StepUntil([&] { return !sign->loading; }, 20));
  EXPECT_EQ(LocalPlayer::GetTaskProgress()->sign->value, signs + 1);
  ui->Clear();

  Open();
  ASSERT_EQ(signs, 0) << "the first day's target is one sign-in";
  ASSERT_TRUE(Shown(Row(1), "btnClaim"));
  Press(ChildOf(Row(1), "btnClaim"));
  EXPECT_FALSE(panel->videoShowing);
  // Checked with no frame stepped since the press: a first-day claim goes out at once.
  EXPECT_TRUE(panel->loading);
  ASSERT_TRUE(StepUntil([&] { return !panel->loading; }, 20));
  const int32_t points = LocalPlayer::GetTaskScoresByLevel(0);
  // Equality, not a difference, so the player must come into this test without points.
  EXPECT_EQ(LocalPlayer::GetTaskScores(), points);
  EXPECT_EQ(panel->balance->text(), "当前贡献值：" + std::to_string(points));
  EXPECT_TRUE(Shown(Row(1), "Claimed"));
  EXPECT_FALSE(Shown(Day(0), "dot"));

  // Those points are the first redemption's need here.
  const int64_t before = LocalPlayer::GetChips();
  // AdjustRules put the need at 10, the same as the +10 the board shows for a first-day claim, so
  // one claim just reaches it.
  Press(panel->b50->gameObject());
  ASSERT_TRUE(panel->loading);
  ASSERT_TRUE(StepUntil([&] { return !panel->loading; }, 20));
  EXPECT_EQ(ToastText(), NewUser::kRedeemed);
  EXPECT_EQ(LocalPlayer::GetChips(), before + LocalPlayer::GetTaskRedeemChipsByOrder(1));
  EXPECT_TRUE(LocalPlayer::IsTaskRedeemed(1));
  EXPECT_TRUE(panel->c50->activeSelf());
  EXPECT_FALSE(panel->b50->gameObject()->activeSelf());
}

TEST_F(NewUserSceneTest, FromTheThirdDayTheClaimWaitsForItsVideoAndARefusalChangesNothing) {
  // The client believes twelve videos were watched; the server counted none of them.
  Tasks({0, 12, 0, 0}, {0, 0, 0, 0}, 0);
  // Kept to compare with the record after the refusal; a stored answer would have put a different
  // one in its place.
  const auto record = LocalPlayer::taskInfo();
  const int64_t chips = LocalPlayer::GetChips();
  Open();
  // Twelve is above the third day's target of 10, so the client offers the claim although the
  // server will refuse it.
  panel->OnDay(2);
  Press(ChildOf(Row(2), "btnClaim"));
  EXPECT_TRUE(panel->videoShowing);
  EXPECT_FALSE(panel->loading) << "nothing is claimed before the video closes";
  EXPECT_EQ(engine::HttpClient::Instance().Pending(), 0);
  // Two waits are needed: loading is still false while the video plays, so waiting only for it to
  // be false would succeed before any claim was sent.
  ASSERT_TRUE(StepUntil([&] { return panel->loading; }, 20)) << "the claim goes out when the video closes";
  ASSERT_TRUE(StepUntil([&] { return !panel->loading; }, 20));
  EXPECT_EQ(LocalPlayer::taskInfo(), record) << "the refused claim stored nothing";
  EXPECT_EQ(LocalPlayer::GetChips(), chips);
  EXPECT_TRUE(Shown(Row(2), "btnClaim"));
  EXPECT_EQ(ui->Top(), panel);
}

}  // namespace
