// The in-game HUD on the virtual clock, in the game scene after a real start-up against the
// reference server: balance and score displays, lives, the bubble red packet, the auto-cut
// reminder and the small target's cooldown.
#include <gtest/gtest.h>

#include <any>
#include <vector>

#include "client/game/red_packet.h"
#include "client/game/topbar.h"
#include "client/player/player.h"
#include "client/rewards/common_reward.h"
#include "client/rewards/red_packet_panel.h"
#include "client/rewards/red_packet_reward.h"
#include "client/util/format_utils.h"
#include "client/util/time_utils.h"
#include "client/ui/toast.h"
#include "engine/core/game_object.h"
#include "engine/input/input_injector.h"
#include "engine/storage/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

// A login pop-up of a later activity: it only opens and closes.
class StubPanel : public engine::Behaviour<StubPanel, UIBase> {};

// Runs on top of the scene that ServerSceneTest starts up, with the HUD at hand. Tests change
// LocalPlayer or the HUD's own timers, step the virtual clock, then read the HUD's widgets.
// Nothing redraws between steps unless a test calls a refresh itself.
class HudTest : public ServerSceneTest {
 protected:
  // A fatal assertion in the base SetUp only returns from that function, so its failure has to be
  // asked for here. Without the early return the HUD would be looked up in a scene that never came
  // up.
  void SetUp() override {
    ServerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    hud = GameController::GetTopbar();
    ASSERT_NE(hud, nullptr);
    StepFor(0.1);
  }
  // Works on a copy of the current record, so the fields other than chips keep their values, and
  // hands over a new object instead of changing the one LocalPlayer already holds.
  void SetBalance(int64_t chips) {
    auto balance = std::make_shared<Balance>(*LocalPlayer::balance());
    balance->chips = chips;
    LocalPlayer::UpdateBalance(balance);
  }
  Topbar* hud = nullptr;
};

TEST(ScoreBar, WidthGrowsWithTheScoreAndStopsAtTheTarget) {
  struct Case {
    int64_t score, target;
    float width;
  };
  // A positive score starts at a width of 60 and the bar ends at 534, so half way is 60 + 474 *
  // 500 / 1000 = 297, not 267. Score 1 is expected at exactly 60, without the 0.474 that the same
  // sum would add. Zero and negative scores give no bar, a score past the target stays at 534, and
  // a target of 0 counts as reached instead of being divided by.
  const Case cases[] = {
      {0, 1000, 0.0f},    {-5, 1000, 0.0f},  {1, 1000, 60.0f},   {500, 1000, 297.0f},
      {1000, 1000, 534.0f}, {5000, 1000, 534.0f}, {10, 0, 534.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(Topbar::ScoreBarWidth(c.score, c.target), c.width) << c.score << " of " << c.target;
  }
}

// Each switch the HUD shows takes a touch of its own: no two of them cover each other.
TEST_F(HudTest, TheHudsSwitchesDoNotCoverOneAnother) {
  std::vector<engine::Button*> shown;
  for (auto* b : hud->gameObject()->GetComponentsInChildren<engine::Button>()) {
    if (b->gameObject()->activeInHierarchy()) shown.push_back(b);
  }
  // Guards the pair loop below, which would pass without comparing anything if the lookup found no
  // buttons.
  ASSERT_GE(shown.size(), 10u) << "the HUD's switches are up";
  // Climbs from t to the root, t itself included, so it is also true when both arguments are the
  // same transform.
  auto within = [](engine::Transform* t, engine::Transform* ancestor) {
    for (; t; t = t->parent()) if (t == ancestor) return true;
    return false;
  };
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      engine::Transform* a = shown[i]->transform();
      engine::Transform* b = shown[j]->transform();
      if (within(a, b) || within(b, a)) continue;  // a switch on a switch is drawn on purpose
      // Buttons have different parents, so their rectangles can only be compared in world space.
      const engine::Rect ra = a->gameObject()->GetComponent<engine::RectTransform>()->worldRect();
      const engine::Rect rb = b->gameObject()->GetComponent<engine::RectTransform>()->worldRect();
      EXPECT_FALSE(ra.Overlaps(rb)) << a->gameObject()->name() << " and " << b->gameObject()->name();
    }
  }
}

TEST_F(HudTest, TheLoginPopUpsOpenOneAtATimeAndAMissingPanelDoesNotStallTheChain) {
  // Makes a panel beside the HUD, under the same parent, and leaves it inactive: a pop-up has to
  // start closed for its opening to mean anything.
  auto makePanel = [&](const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name, hud->transform()->parent()->gameObject());
    go->AddComponent<engine::RectTransform>();
    auto* panel = go->AddComponent<StubPanel>();
    go->SetActive(false);
    return panel;
  };
  StubPanel* piggy = makePanel("Piggy");
  StubPanel* bag = makePanel("LuckyBag");
  ui->SetPanel("piggy", piggy);
  ui->SetPanel("luckyBag", bag);
  // The records set from here to the first PopStep call give the early steps something to offer: a
  // chips box with one chance, a game at level 2 and one offline red packet. The game record is
  // copied first, so only its level differs from the one the scene was built with.
  auto box = std::make_shared<ChipsBoxInfo>();
  box->chance = 1;
  LocalPlayer::UpdateChipsBoxInfo(box);
  auto game = std::make_shared<Game>(*LocalPlayer::GameInfo());
  game->level = 2;
  LocalPlayer::UpdateGameInfo(game, false);
  auto offline = std::make_shared<RpOfflineNormal>();
  offline->count = 1;
  LocalPlayer::UpdateRpOfflineNormal(offline);

  EXPECT_TRUE(hud->PopStep(0));
  EXPECT_EQ(ui->Top(), piggy);
  EXPECT_EQ(ui->mPages.size(), 1u) << "one pop-up at a time";
  // Longer than the wait between two pop-ups, so a chain driven by time alone would have opened
  // the second panel by now.
  StepFor(1.0);
  EXPECT_EQ(ui->Top(), piggy) << "the next waits until the first is closed";
  UIManager::Back(false);
  // Together with the step below this brackets the idle delay: nothing is open 0.2 s after the
  // close, and the bag is open by 0.6 s.
  StepFor(0.2);
  EXPECT_EQ(ui->Top(), nullptr);
  StepFor(0.4);
  EXPECT_EQ(ui->Top(), bag) << "the manager's idle hook runs the next step";
  UIManager::Back(false);
  StepFor(1.0);
  EXPECT_EQ(ui->Top(), nullptr) << "no invite tips in this scene: the chain ends";

  // Without a lucky-bag panel the step opens nothing and counts as nothing shown.
  ui->SetPanel("luckyBag", nullptr);
  EXPECT_FALSE(hud->PopStep(1));
  EXPECT_EQ(ui->Top(), nullptr);
}

// The invitation tip is the chain's last step, shown while fewer than three tips were shown.
TEST_F(HudTest, TheInvitationTipShowsAtLoginWhileFewerThanThreeWereShown) {
  engine::GameObject* go = engine::GameObject::Create("InviteTips", hud->transform()->parent()->gameObject());
  go->AddComponent<engine::RectTransform>();
  auto* tips = go->AddComponent<StubPanel>();
  go->SetActive(false);
  ui->SetPanel("inviteTipsPanel", tips);
  ASSERT_EQ(Player::GetInvite(), 3) << "the scene's player has had three tips";
  // Step 2 is the invitation. The panel is registered and would open, so the refusal can only come
  // from the count of three.
  EXPECT_FALSE(hud->PopStep(2));
  EXPECT_EQ(ui->Top(), nullptr);

  // The count must be gone from both places: the store is emptied, then the Player instance is
  // released so that the next GetInvite does not answer from the old one.
  engine::KeyValueStore::Instance().DeleteAll();
  Player::Release();
  ASSERT_EQ(Player::GetInvite(), 0);
  // The count goes up within the call itself, while the panel may take some frames to open, hence
  // the wait of up to 10 s below.
  hud->PopStep(2);
  EXPECT_EQ(Player::GetInvite(), 1);
  EXPECT_TRUE(StepUntil([&] { return ui->Top() == tips; }, 10));
}

TEST_F(HudTest, OnTheFirstLevelAHandHintsAtTheStartUntilThePlayerTouches) {
  ASSERT_EQ(hud->currentLevel, 1);
  ASSERT_FALSE(GameController::IsGameStarted());
  // Restarts the countdown, because start-up has already used some of it. The checks then fall on
  // either side of 3 s: no hand at 2.9 s, a hand at 3.1 s.
  hud->guideTime = 3;
  StepFor(2.9);
  EXPECT_FALSE(hud->handGuideShown());
  StepFor(0.2);
  EXPECT_TRUE(hud->handGuideShown());
  Toast* toast = Toast::Instance();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->text->text(), Topbar::kStartHint);
  // Begin and end are each followed by a frame of their own, so that the HUD sees a touch that
  // went down and then up.
  engine::InputInjector::TouchBegin(0, glm::vec2(5, 5));
  StepFor(kFrame);
  engine::InputInjector::TouchEnd(0, glm::vec2(5, 5));
  StepFor(kFrame);
  EXPECT_FALSE(hud->handGuideShown()) << "a touch anywhere hides the hint";
}

// A sorting order above 0 gives the display a Canvas of its own with that order, and 0 takes the
// Canvas away again. Lowering twice, or before any raise, must leave no Canvas behind.
TEST_F(HudTest, TheMoneyDisplayRisesAboveThePanelsAndComesBack) {
  hud->SetMoneyCanvas(0);
  EXPECT_EQ(hud->moneyCanvas->GetComponent<engine::Canvas>(), nullptr) << "lowering a display that was not raised";
  hud->SetMoneyCanvas(5);
  auto* own = hud->moneyCanvas->GetComponent<engine::Canvas>();
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->overrideSorting());
  EXPECT_EQ(own->sortingOrder(), 5);
  hud->SetMoneyCanvas(9);
  // Looked up afresh instead of through own, so the check holds whether the second raise kept the
  // Canvas or replaced it.
  EXPECT_EQ(hud->moneyCanvas->GetComponent<engine::Canvas>()->sortingOrder(), 9);
  hud->SetMoneyCanvas(0);
  EXPECT_EQ(hud->moneyCanvas->GetComponent<engine::Canvas>(), nullptr);
}

TEST_F(HudTest, AScoreRedPacketNeedsAPacketToClaim) {
  ASSERT_EQ(LocalPlayer::GetScoreRedPacketCount(), 0);
  // The HUD's score button, pressed as a finger would.
  hud->scoreParent->SetInteractable(true);
  // Invoking onClick runs the button's real handler without a hit test. With no packet to claim it
  // must open no panel and only show the toast.
  hud->scoreParent->onClick.Invoke();
  EXPECT_EQ(ui->Top(), nullptr);
  ASSERT_NE(Toast::Instance(), nullptr);
  EXPECT_EQ(Toast::Instance()->text->text(), Topbar::kNoScorePackets);
}

TEST_F(HudTest, TheBalanceShowsYuanAndARisingTipForEachGain) {
  EXPECT_EQ(hud->level->text(), "关卡 " + std::to_string(LocalPlayer::GetLevel()));
  // 10000 chips are one yuan, shown with two decimals: 12345 chips are 1.2345 yuan and read 1.23,
  // and the 1000 chips further down read 0.10.
  SetBalance(12345);
  StepFor(kFrame);
  EXPECT_EQ(hud->money->text(), "1.23元");
  SetBalance(15345);
  StepFor(kFrame);
  EXPECT_EQ(hud->money->text(), "1.53元");
  // The tip is a copy of the template beside it, saying how much came in.
  engine::Text* tip = nullptr;
  // Searches the template's siblings for an active copy with a "Text" child, passing over the
  // template itself. The last match wins, so if the first balance change left a tip as well, the
  // one later in child order is checked.
  for (int i = 0; i < hud->moneyTips->transform()->parent()->childCount(); ++i) {
    engine::GameObject* go = hud->moneyTips->transform()->parent()->GetChild(i)->gameObject();
    engine::Transform* words = go->transform()->Find("Text");
    if (go != hud->moneyTips.Get() && go->activeSelf() && words != nullptr) {
      tip = words->gameObject()->GetComponent<engine::Text>();
    }
  }
  ASSERT_NE(tip, nullptr);
  // The tip counts in chips, not yuan: 15345 - 12345 = 3000.
  EXPECT_EQ(tip->text(), "+3000");
  StepFor(0.5);
  EXPECT_FALSE(tip->transform()->parent()->gameObject()->activeSelf()) << "the tip goes after its rise";
  // A falling balance must reach the display too, not only a gain.
  SetBalance(1000);
  StepFor(kFrame);
  EXPECT_EQ(hud->money->text(), "0.10元");
}

TEST_F(HudTest, TheScoreTextAndBarFollowTheScore) {
  StepFor(kFrame);
  const int64_t score = LocalPlayer::GetScore();
  EXPECT_EQ(hud->chips->text(), "积分：" + FormatUtils::FormatThousand(score));
  EXPECT_FLOAT_EQ(hud->scorePro->GetComponent<engine::RectTransform>()->sizeDelta().x,
                  Topbar::ScoreBarWidth(score, LocalPlayer::GetTargetScore()));
  EXPECT_FLOAT_EQ(hud->scorePro->GetComponent<engine::RectTransform>()->sizeDelta().y, Topbar::kBarHeight);
  // The badge stops at 99: 120 packets would still read "99".
  EXPECT_EQ(hud->scoreCount->text(), std::to_string(std::min(LocalPlayer::GetScoreRedPacketCount(), 99)));
}

TEST_F(HudTest, LivesShowFullOrTheCountdownToTheNextLife) {
  ASSERT_EQ(LocalPlayer::GetLife(), LocalPlayer::GetMaxLife()) << "a fresh player has every life";
  // The four leading spaces are part of the label, which says the lives are full.
  EXPECT_EQ(hud->lifeTime->text(), "    已满");
  EXPECT_FALSE(hud->lifeAdd->activeSelf());
  // Every life spent just now: the bar refills from this second.
  auto life = std::make_shared<LifeBean>(*LocalPlayer::life());
  // Lives follow from the time passed since this timestamp plus the extra ones. With the timestamp
  // at now and no extras, nothing has grown back yet.
  life->timestamp = LocalPlayer::GetTimestamp();
  life->extra = 0;
  LocalPlayer::UpdateLifeBean(life);
  // Just over one second, so that a refresh running once a second has happened at least once.
  StepFor(1.05);
  ASSERT_LT(LocalPlayer::GetLife(), LocalPlayer::GetMaxLife());
  // Refreshes by hand so that the label and the GetNextLifeTime call below are worked out at the
  // same moment. Otherwise the label could be up to a second old.
  hud->RefreshLife();
  EXPECT_EQ(hud->life->text(), std::to_string(LocalPlayer::GetLife()));
  EXPECT_EQ(hud->lifeTime->text(), TimeUtils::GetMinSec(LocalPlayer::GetNextLifeTime()));
  EXPECT_TRUE(hud->lifeAdd->activeSelf());
  const std::string before = hud->lifeTime->text();
  // The client's clock follows the server's at each answer, and the embedded server keeps the
  // machine's time while the scene runs on the virtual clock: an answer inside the wait can set
  // the count back by the time the scene ran ahead, so the wait is for the change itself.
  EXPECT_TRUE(StepUntil([&] { return hud->lifeTime->text() != before; }, 30.0)) << "the countdown runs once a second";
}

TEST_F(HudTest, TheBubbleComesBackThreeSecondsAfterAClaim) {
  // This is a static of Topbar, not a field of this HUD, so it is set outright instead of relying
  // on what it held before. 0.5 s keeps the wait for the first bubble short.
  Topbar::bubbleTime = 0.5f;
  StepFor(0.6);
  ASSERT_TRUE(hud->bubbleShown());
  const int64_t before = LocalPlayer::GetChips();
  hud->OnBubbleClick();
  StepFor(0.5);
  // The cast gives null if another panel, or none, is on top, so the assertion below checks the
  // kind of panel as well.
  auto* packet = dynamic_cast<RedPacketPanel*>(ui->Top());
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(packet->packet.title, "气泡红包");
  EXPECT_TRUE(packet->packet.ad);
  packet->Open();
  // The reward panel comes only after the server's answer, so the wait is for the panel and not
  // for a fixed time.
  ASSERT_TRUE(StepUntil([&] { return dynamic_cast<RedPacketReward*>(ui->Top()) != nullptr; }, 30));
  auto* reward = dynamic_cast<RedPacketReward*>(ui->Top());
  EXPECT_GT(reward->packet.chips, 0);
  EXPECT_EQ(LocalPlayer::GetChips() - before, reward->packet.chips) << "the packet shows what the server paid";
  EXPECT_FALSE(hud->bubbleShown());
  reward->OnClose();
  // The two steps bracket the return, counted from the close: no bubble at 2.5 s, a bubble at 3.1
  // s.
  StepFor(2.5);
  EXPECT_FALSE(hud->bubbleShown());
  StepFor(0.6);
  EXPECT_TRUE(hud->bubbleShown()) << "3 s after the claim the bubble is back";
}

TEST_F(HudTest, TheAutoCutReminderShowsFiveSecondsInEveryThirty) {
  ASSERT_FALSE(LocalPlayer::IsAutoCut());
  EXPECT_EQ(hud->cutText->text(), "自动切除");
  // The switch shows "自动切除" from now: the cycle starts here.
  hud->cutGuideTime = 0;
  hud->RefreshAutoCut();
  EXPECT_FALSE(hud->cutGuideShown());
  // Times from the reset: hidden at 29.8 s, shown at 30.1 s and 34.9 s, hidden again at 35.2 s and
  // 64.9 s, shown at 65.2 s. One cycle is therefore 30 s of waiting plus 5 s of showing.
  StepFor(29.8);
  EXPECT_FALSE(hud->cutGuideShown());
  StepFor(0.3);
  EXPECT_TRUE(hud->cutGuideShown());
  StepFor(4.8);
  EXPECT_TRUE(hud->cutGuideShown());
  StepFor(0.3);
  EXPECT_FALSE(hud->cutGuideShown());
  StepFor(29.7);
  EXPECT_FALSE(hud->cutGuideShown());
  StepFor(0.3);
  EXPECT_TRUE(hud->cutGuideShown()) << "the next reminder 35 s after the first";
}

TEST_F(HudTest, TheSmallTargetPaysThenCoolsDownForAMinute) {
  ASSERT_GT(LocalPlayer::GetOnlineSmallChance(), 0);
  EXPECT_TRUE(hud->onlineSmall->activeSelf());
  EXPECT_TRUE(hud->smallTip->activeSelf());
  const int64_t before = LocalPlayer::GetChips();
  // Read before the claim, since the offer may change once it has been paid out.
  const int32_t promised = LocalPlayer::GetInlineSmallChips();
  std::any shown;
  // Keeps the data sent along with the request for the reward panel, so the test can compare the
  // amount handed to the panel with the amount added to the balance.
  ui->onPanelRequested.AddListener([&](const std::string& field, const std::any& data) {
    if (field == "commonReward") shown = data;
  });
  hud->OnSmallTarget();
  ASSERT_TRUE(StepUntil([&] { return shown.has_value(); }, 20));
  EXPECT_EQ(std::any_cast<RedPacket>(shown).chips, promised);
  EXPECT_EQ(LocalPlayer::GetChips() - before, promised) << "the reward is what the server paid";
  auto* reward = dynamic_cast<CommonReward*>(ui->Top());
  ASSERT_NE(reward, nullptr);
  reward->Close();
  StepFor(1.1);
  EXPECT_TRUE(hud->smallGray->activeSelf());
  EXPECT_FALSE(hud->smallTip->activeSelf());
  hud->RefreshSmallTarget();
  EXPECT_EQ(hud->smallTime->text(), TimeUtils::GetMinSec(Topbar::smallTimestamp - LocalPlayer::GetTimestamp()));
  hud->OnSmallTarget();  // cooling down: ignored
  // No request is under way, which shows that the second press was dropped and not queued.
  EXPECT_FALSE(hud->smallLoding);
  // With the 1.1 s above this passes the one-minute cooldown by about a second, enough for the
  // once-a-second refresh to notice.
  StepFor(60.0);
  ASSERT_GT(LocalPlayer::GetOnlineSmallChance(), 0);
  EXPECT_FALSE(hud->smallGray->activeSelf()) << "after a minute it can be claimed again";
  EXPECT_TRUE(hud->smallTip->activeSelf());
}

}  // namespace
