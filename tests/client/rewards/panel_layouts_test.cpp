// The reward panels as the game scene builds them from their layouts: every reference the
// panels draw through is bound, slots keep their order, and the buttons the player presses
// reach the panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "client/player/local_player.h"
#include "client/net/wire/answer_records.h"
#include "client/net/wire/json_interface.h"
#include "client/rewards/cash_pro.h"
#include "client/rewards/cash_record.h"
#include "client/rewards/final_target.h"
#include "client/rewards/lucky_bag.h"
#include "client/rewards/piggy.h"
#include "client/rewards/piggy_reward.h"
#include "client/rewards/redeem_panel.h"
#include "client/rewards/sign_in_box_panel.h"
#include "client/rewards/sign_panel.h"
#include "client/rewards/wx_cash_panel.h"
#include "client/rewards/sign_in_panel.h"
#include "client/rewards/wheel.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

using PanelLayoutsTest = ServerSceneTest;

// The names of the children under `go` that are missing, or lack a component of type T.
template <class T = engine::RectTransform>
std::string MissingUnder(engine::GameObject* go, std::initializer_list<const char*> paths) {
  // A null object gives a token of its own instead of a crash, so a caller can pass an unbound
  // reference straight in. An empty answer means that every path was found with its component.
  if (go == nullptr) return " <no object>";
  std::string missing;
  for (const char* path : paths) {
    // Paths start at `go` and a slash goes down one level, so "Close/Pro/Count" reaches a child
    // three levels below. A child that is absent and one without a T are reported alike, by path.
    // The leading space keeps the names apart when several answers are joined.
    engine::Transform* t = go->transform()->Find(path);
    if (t == nullptr || t->gameObject()->GetComponent<T>() == nullptr) missing += std::string(" ") + path;
  }
  return missing;
}

// Each panel's references, by name, that its layout left unbound (empty when all are bound).
template <class P>
std::string Unbound(P* p, std::initializer_list<std::pair<const char*, bool>> refs) {
  // The pairs are built before this call, so this check cannot protect a caller that reads the
  // panel's fields to fill the list. Such callers test the cast panel for null first.
  if (p == nullptr) return " <no panel>";
  std::string missing;
  // The answer keeps the order of the list: {"pro", true}, {"rule", false}, {"balance", false}
  // gives " rule balance", so a single failure names each gap at once.
  for (const auto& [name, bound] : refs) {
    if (!bound) missing += std::string(" ") + name;
  }
  return missing;
}

TEST_F(PanelLayoutsTest, TheWheelLayoutSpinsItsDiscAndClosesFromItsButton) {
  ui->ShowWheel();
  StepFor(0.5);
  auto* wheel = dynamic_cast<Wheel*>(ui->Top());
  ASSERT_NE(wheel, nullptr);
  // An assertion that ends the test, since the lines below read through these references.
  ASSERT_TRUE(wheel->wheel && wheel->surplus && wheel->spinButton && wheel->closeButton && wheel->signButton);
  EXPECT_EQ(wheel->wheel->gameObject()->name(), "Disc");
  // The count is read from the player at the moment of the check, so no fixed number of spins is
  // assumed: with 3 left the text must be "剩余3次".
  EXPECT_EQ(wheel->surplus->text(), "剩余" + std::to_string(LocalPlayer::GetSpinLife()) + "次");
  // The go button sits over the disc but must not turn with it.
  EXPECT_FALSE(wheel->spinButton->transform()->IsChildOf(wheel->wheel.Get()));
  // at() throws when the order has no entry, so a table that was never filled fails here instead
  // of passing as a default angle.
  EXPECT_EQ(wheel->angles.at(Wheel::kEmptyOrder), 90.0f) << "the layout's panel wakes and takes its angles";
  // Invoking onClick runs the listeners directly, without a simulated touch. It proves that the
  // button is wired to the panel, not that a finger could hit it.
  wheel->closeButton->onClick.Invoke();
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), nullptr);
}

TEST_F(PanelLayoutsTest, TheSignInLayoutShowsTheWeekInOrderWithItsClaimButton) {
  ui->ShowSign();
  StepFor(0.5);
  auto* sign = dynamic_cast<SignInPanel*>(ui->Top());
  ASSERT_NE(sign, nullptr);
  ASSERT_TRUE(sign->claim && sign->closeButton && sign->desc);
  // The loop below runs over the list's own size, so a short or empty list would pass it with
  // fewer checks. The length is pinned first.
  ASSERT_EQ(sign->days.size(), 7u);
  for (size_t i = 0; i < sign->days.size(); ++i) {
    ASSERT_TRUE(sign->days[i]) << i;
    // Slot i must hold the object named one higher, from days[0] as "Day1" to days[6] as "Day7". A
    // layout that binds all seven in the wrong order passes the null check above and fails here.
    EXPECT_EQ(sign->days[i]->name(), "Day" + std::to_string(i + 1));
    auto* label = sign->days[i]->transform()->Find("Text")->gameObject()->GetComponent<engine::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "第" + std::to_string(i + 1) + "天");
  }
  auto* words = sign->claim->transform()->Find("Text")->gameObject()->GetComponent<engine::Text>();
  ASSERT_NE(words, nullptr);
  // Either caption can be right, depending on whether the player has signed in today, so the
  // expected one is chosen from the same player state.
  EXPECT_EQ(words->text(), LocalPlayer::IsSignToday() ? SignInPanel::kDone : SignInPanel::kClaim);
  sign->closeButton->onClick.Invoke();
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), nullptr);
}

TEST_F(PanelLayoutsTest, TheWaysToEarnLayoutWiresEachButton) {
  int scoreClicks = 0;
  CashPro::onScoreClicked = [&scoreClicks] { ++scoreClicks; };
  // Each press closes the panel, so it is opened afresh for each button. Close goes first: the
  // final count of 1 then shows both that Close leaves the score handler alone and that Score
  // calls it exactly once.
  for (const char* name : {"Close", "Score"}) {
    ui->ShowCashPro();
    StepFor(0.5);
    auto* pro = dynamic_cast<CashPro*>(ui->Top());
    ASSERT_NE(pro, nullptr) << name;
    engine::Transform* button = pro->transform()->Find(name);
    ASSERT_NE(button, nullptr) << name;
    button->gameObject()->GetComponent<engine::Button>()->onClick.Invoke();
    StepFor(0.5);
    EXPECT_EQ(ui->Top(), nullptr) << name;
  }
  EXPECT_EQ(scoreClicks, 1) << "the score button leads to the HUD's score entry once";
  // The handler is static and holds a reference to this test's local counter, so it must be
  // cleared before the counter goes out of scope.
  CashPro::onScoreClicked = nullptr;
}

TEST_F(PanelLayoutsTest, TheHistoryLayoutStacksItsRowsAndClosesFromItsButton) {
  ui->ShowCashHistory();
  StepFor(0.5);
  auto* record = dynamic_cast<CashRecord*>(ui->Top());
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(record->content && record->item);
  // The fresh list the show asked for lands first, so it cannot replace the rows drawn below.
  ASSERT_TRUE(StepUntil([&] { return record->histories != nullptr; }, 10));
  // The rows are fed in through the panel's own answer handler, parsed from JSON as a reply would
  // be. Two records with different amounts and statuses are enough to check both the row count and
  // which record each row shows.
  record->OnHistory(JsonInterface::ToObject<CashHistoryBean>(
      R"({"cash_history":[{"timestamp":1766570000,"money":0.3,"status":3},{"timestamp":1766480000,"money":5,"status":1}]})"));
  StepFor(0.1);
  ASSERT_EQ(record->pool.size(), 2u);
  const auto first = record->pool[0]->GetComponent<engine::RectTransform>()->GetWorldCorners();
  const auto second = record->pool[1]->GetComponent<engine::RectTransform>()->GetWorldCorners();
  // Corner 0 is on a row's bottom edge and corner 1 on its top edge, with y growing upwards. If
  // the first row ends at y 800, the second may start at 800.5 at the highest; the half unit
  // absorbs rounding.
  EXPECT_LE(second[1].y, first[0].y + 0.5f) << "the second row starts below the first";
  // Row 1 shows the second record, the one with status 1, so this also proves that the rows keep
  // the order of the answer.
  auto* status = record->pool[1]->transform()->Find("Status")->gameObject()->GetComponent<engine::Text>();
  EXPECT_EQ(status->text(), "提现中");
  record->transform()->Find("Content/Close")->gameObject()->GetComponent<engine::Button>()->onClick.Invoke();
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), nullptr);
}

// The panels are inspected while still hidden, so what is found bound comes from building the
// scene and not from opening a panel. Each case pairs a panel's registered name with a function
// that lists its gaps.
TEST_F(PanelLayoutsTest, EachLayoutBindsEveryReferenceItsPanelDrawsThrough) {
  struct Case {
    const char* field;
    std::function<std::string(UIBase*)> unbound;
  } cases[] = {
      {"wxCashPanel",
       [](UIBase* b) {
         auto* p = dynamic_cast<WXCashPanel*>(b);
         // The list below reads the panel's fields while it is being built, so a failed cast has
         // to leave before that.
         if (p == nullptr) return std::string(" <no panel>");
         // Lists are checked by length and single references by being set. A wrong length is
         // reported under the list's own name, like any unbound reference.
         std::string missing = Unbound(p, {{"items", p->items.size() == 6}, {"proObj", bool(p->proObj)},
                                           {"pro", bool(p->pro)}, {"textPro", bool(p->textPro)},
                                           {"cashButton", bool(p->cashButton)}, {"guide", bool(p->guide)},
                                           {"oldCash", bool(p->oldCash)}, {"scrollView", bool(p->scrollView)},
                                           {"scrollContent", bool(p->scrollContent)}, {"rowTemplate", bool(p->rowTemplate)},
                                           {"balanceParent", bool(p->balanceParent)}, {"balance", bool(p->balance)},
                                           {"about", bool(p->about)}, {"recordButton", bool(p->recordButton)},
                                           {"proButton", bool(p->proButton)}, {"closeButton", bool(p->closeButton)}});
         for (const auto& item : p->items) {
           // An unset item adds " item" and its children are not searched, because reaching its
           // object would go through the null reference. The line after it adds nothing for such
           // an item, so it is reported once.
           missing += item ? MissingUnder<engine::Text>(item->gameObject(), {"Text", "Tr/Text"}) : " item";
           missing += item ? MissingUnder<engine::Image>(item->gameObject(), {"Tr"}) : "";
         }
         // The template needs no check of its own here: if it is unset, MissingUnder answers " <no
         // object>".
         missing += MissingUnder<engine::Text>(p->rowTemplate.Get(), {"Title", "Icon/Text", "Desc", "TomDesc"});
         missing += MissingUnder<engine::Button>(p->rowTemplate.Get(), {"Cash"});
         return missing;
       }},
      {"customSignPanel",
       [](UIBase* b) {
         auto* p = dynamic_cast<SignPanel*>(b);
         // This panel's references are split between itself and the view it hosts. Both must exist
         // before either half can be listed.
         if (p == nullptr || !p->behavious) return std::string(" <no panel or view>");
         auto* v = p->behavious.Get();
         std::string missing = Unbound(p, {{"closeButton", bool(p->closeButton)}, {"goButton", bool(p->goButton)},
                                           {"days", bool(v->days)}, {"surpuls", bool(v->surpuls)},
                                           {"rects", v->rects.size() == 4}});
         for (size_t i = 0; i < v->rects.size(); ++i) {
           engine::GameObject* slot = v->rects[i].Get();
           // rects[0] must be "Milestone1" and rects[3] "Milestone4", so a swapped pair is caught
           // even though all four are bound. An unset slot lands here too, and each search below
           // then adds its own " <no object>".
           if (slot == nullptr || slot->name() != "Milestone" + std::to_string(i + 1)) missing += " slot order";
           missing += MissingUnder<engine::Text>(slot, {"Cash", "Continue", "Close/Pro/Count"});
           missing += MissingUnder<engine::Image>(slot, {"Opened", "Running", "Close/Pro/Bg/Pro"});
           missing += MissingUnder<engine::Button>(slot, {"Close/Icon"});
         }
         return missing;
       }},
      {"signInBox",
       [](UIBase* b) {
         auto* p = dynamic_cast<SignInBoxPanel*>(b);
         if (p == nullptr) return std::string(" <no panel>");
         // The three answers are simply joined, so the result is empty only when all of them are.
         // An unset tip shows up in the first by name and in the other two as " <no object>".
         return Unbound(p, {{"box", bool(p->box)}, {"tip", bool(p->tip)}, {"lightEffect", bool(p->lightEffect)}}) +
                MissingUnder<engine::Image>(p->tip.Get(), {"Image"}) + MissingUnder<engine::Text>(p->tip.Get(), {"Text"});
       }},
      {"redeemPanel",
       [](UIBase* b) {
         auto* p = dynamic_cast<RedeemPanel*>(b);
         if (p == nullptr) return std::string(" <no panel>");
         // "Content" is no field of the panel: it stands for the box that GetAniRectTransform
         // answers.
         return Unbound(p, {{"chips", bool(p->chips)}, {"money", bool(p->money)}, {"cashButton", bool(p->cashButton)},
                            {"redeemButton", bool(p->redeemButton)}, {"closeButton", bool(p->closeButton)},
                            {"Content", p->GetAniRectTransform() != nullptr}});
       }},
      {"finalTarget",
       [](UIBase* b) {
         auto* p = dynamic_cast<FinalTarget*>(b);
         if (p == nullptr) return std::string(" <no panel>");
         // The rules sheet has an animated box of its own, so that is checked too. The && keeps an
         // unset rule from being read through; it then counts as two gaps, the rule and its sheet.
         return Unbound(p, {{"pro", bool(p->pro)}, {"proText", bool(p->proText)}, {"rule", bool(p->rule)},
                            {"closeButton", bool(p->closeButton)}, {"goButton", bool(p->goButton)},
                            {"cashButton", bool(p->cashButton)}, {"ruleButton", bool(p->ruleButton)},
                            {"ruleCloseButton", bool(p->ruleCloseButton)},
                            {"rule's sheet", p->rule && p->rule->GetAniRectTransform() != nullptr}});
       }},
      {"piggy",
       [](UIBase* b) {
         auto* p = dynamic_cast<Piggy*>(b);
         if (p == nullptr) return std::string(" <no panel>");
         return Unbound(p, {{"balance", bool(p->balance)}, {"about", bool(p->about)}, {"parent", bool(p->parent)},
                            {"btnClaim", bool(p->btnClaim)}, {"btnClaimText", bool(p->btnClaimText)},
                            {"btnClaimLine", bool(p->btnClaimLine)}, {"closeButton", bool(p->closeButton)}});
       }},
      {"piggyReward",
       [](UIBase* b) {
         auto* p = dynamic_cast<PiggyReward*>(b);
         if (p == nullptr) return std::string(" <no panel>");
         // The number of cells comes from the panel's own constant, so the check follows it if the
         // grid changes. The number of pictures is written out here and must be changed by hand.
         std::string missing = Unbound(p, {{"items", p->items.size() == PiggyReward::kCells},
                                           {"sprites", p->sprites.size() == 5}, {"surplus", bool(p->surplus)},
                                           {"balance", bool(p->balance)}, {"pig", bool(p->pig)},
                                           {"oneButton", bool(p->oneButton)}, {"twentyButton", bool(p->twentyButton)},
                                           {"closeButton", bool(p->closeButton)}});
         for (const auto& cell : p->items) {
           missing += cell ? MissingUnder<engine::Image>(cell->gameObject(), {"ic", "Mask", "Count"}) : " cell";
           missing += cell ? MissingUnder<engine::Text>(cell->gameObject(), {"Text", "Count/Text"}) : "";
         }
         // A list of the right length can still hold blank entries, so each picture is looked at
         // as well.
         for (const auto& sprite : p->sprites) {
           if (sprite.empty()) missing += " sprite";
         }
         return missing;
       }},
      {"luckyBag",
       [](UIBase* b) {
         auto* p = dynamic_cast<LuckyBag*>(b);
         if (p == nullptr) return std::string(" <no panel>");
         return Unbound(p, {{"claimButton", bool(p->claimButton)}, {"doubleButton", bool(p->doubleButton)}});
       }},
  };
  for (const auto& c : cases) {
    // A panel that is not registered ends the test, because nothing below can run without it. The
    // other checks let the loop go on, so one run reports the gaps of several panels.
    UIBase* panel = ui->GetPanel(c.field);
    ASSERT_NE(panel, nullptr) << c.field;
    EXPECT_FALSE(panel->gameObject()->activeSelf()) << c.field << " waits, hidden, until it is opened";
    // Comparing with an empty string, rather than testing for emptiness, makes the failure print
    // the names of the gaps.
    EXPECT_EQ(c.unbound(panel), "") << c.field << ": unbound";
  }
}

// Each panel's own close button takes it off the stack, and a panel that is waiting for the
// server keeps it.
// Every panel is a copy of its layout: the box it animates in and out must be the copy's own,
// or the copy would pop the layout's hidden box and stay empty once first closed.
TEST_F(PanelLayoutsTest, EveryPanelAnimatesABoxOfItsOwnTree) {
  const auto names = ui->PanelNames();
  // Without a lower limit, a scene that registered no panels would pass, since the loop would have
  // nothing to check.
  ASSERT_GE(names.size(), 30u) << "the scene's panels are registered";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    UIBase* panel = ui->GetPanel(name);
    // A panel without an animated box has nothing to verify and is skipped.
    if (panel == nullptr || !panel->aniRect) continue;
    // Climbs from the box through its parents until it meets the panel or runs out. A box in
    // another tree ends at null and fails; a box that is the panel itself passes without a step.
    engine::Transform* t = panel->aniRect->transform();
    while (t != nullptr && t != panel->transform()) t = t->parent();
    EXPECT_EQ(t, panel->transform()) << "the animated box lies outside the panel";
  }
}

TEST_F(PanelLayoutsTest, EachLayoutsCloseButtonClosesItsPanelUnlessItIsLoading) {
  struct Case {
    const char* field;
    // The casts in the table are static and check nothing, so each name must stay paired with the
    // class registered under it.
    std::function<engine::Button*(UIBase*)> close;
    // Null for the panels that this test does not put into a loading state; they get the plain
    // close check only.
    std::function<void(UIBase*, bool)> setLoading;
  } cases[] = {
      {"wxCashPanel", [](UIBase* p) { return static_cast<WXCashPanel*>(p)->closeButton.Get(); },
       [](UIBase* p, bool on) { static_cast<WXCashPanel*>(p)->loading = on; }},
      {"piggy", [](UIBase* p) { return static_cast<Piggy*>(p)->closeButton.Get(); },
       [](UIBase* p, bool on) { static_cast<Piggy*>(p)->loading = on; }},
      {"piggyReward", [](UIBase* p) { return static_cast<PiggyReward*>(p)->closeButton.Get(); },
       [](UIBase* p, bool on) { static_cast<PiggyReward*>(p)->loading = on; }},
      {"customSignPanel", [](UIBase* p) { return static_cast<SignPanel*>(p)->closeButton.Get(); },
       [](UIBase* p, bool on) { static_cast<SignPanel*>(p)->behavious->loading = on; }},
      {"redeemPanel", [](UIBase* p) { return static_cast<RedeemPanel*>(p)->closeButton.Get(); }, nullptr},
      {"finalTarget", [](UIBase* p) { return static_cast<FinalTarget*>(p)->closeButton.Get(); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    UIBase* panel = ui->GetPanel(c.field);
    ASSERT_NE(panel, nullptr);
    // The same registered instance is opened, not a new one, so the flag set on it below is the
    // one its close button sees. Each round ends with nothing on top, which gives the next one an
    // empty stack.
    ui->ShowPanel(panel, false, {}, SingleMode::SingleTop);
    StepFor(0.5);
    ASSERT_EQ(ui->Top(), panel);
    engine::Button* close = c.close(panel);
    ASSERT_NE(close, nullptr);
    if (c.setLoading) {
      // The flag is raised by hand, with no request behind it, so the test needs no slow server.
      // For the sign-in streak it sits in the hosted view, not in the panel.
      c.setLoading(panel, true);
      close->onClick.Invoke();
      StepFor(0.5);
      EXPECT_EQ(ui->Top(), panel) << "a panel waiting for the server stays";
      c.setLoading(panel, false);
    }
    // The same button closes the panel once the flag is down, which shows that the flag alone was
    // holding it.
    close->onClick.Invoke();
    StepFor(0.5);
    EXPECT_EQ(ui->Top(), nullptr);
    // Leaving the stack and being hidden are separate effects, so both are checked.
    EXPECT_FALSE(panel->gameObject()->activeSelf());
  }
}

TEST_F(PanelLayoutsTest, TheWithdrawalLayoutLeadsToTheHistoryAndTheWaysToEarn) {
  ui->ShowWXCash();
  StepFor(0.5);
  auto* cash = dynamic_cast<WXCashPanel*>(ui->Top());
  ASSERT_NE(cash, nullptr);
  // One of the two layouts shows, by the player's group.
  EXPECT_NE(cash->oldCash->activeSelf(), cash->scrollView->activeSelf());
  // Says which of the two is shown: the scroll view for players in the new cash group, the old
  // layout for the others.
  EXPECT_EQ(cash->scrollView->activeSelf(), LocalPlayer::IsCashNew());
  cash->recordButton->onClick.Invoke();
  StepFor(0.5);
  EXPECT_NE(dynamic_cast<CashRecord*>(ui->Top()), nullptr);
  UIManager::Back(false);
  StepFor(0.5);
  // Going back must uncover the very same panel, not a fresh copy. The next press goes through the
  // pointer taken at the start.
  ASSERT_EQ(ui->Top(), cash);
  cash->proButton->onClick.Invoke();
  StepFor(0.5);
  EXPECT_NE(dynamic_cast<CashPro*>(ui->Top()), nullptr);
}

TEST_F(PanelLayoutsTest, TheStreakLayoutsGoButtonLeadsToTheWheel) {
  ui->ShowCustomSign();
  StepFor(0.5);
  auto* streak = dynamic_cast<SignPanel*>(ui->Top());
  ASSERT_NE(streak, nullptr);
  // The view holds its host as an IInterface pointer, so the panel is converted to that base
  // before the two are compared.
  EXPECT_EQ(streak->behavious->interface, static_cast<CustomSignView::IInterface*>(streak))
      << "the panel serves the view it hosts once it wakes";
  const auto record = LocalPlayer::GetCustomSign();
  ASSERT_NE(record, nullptr);
  // text() answers the raw string with its markup: for 3 days it is "3<size=54>天</size>".
  EXPECT_EQ(streak->behavious->days->text(), std::to_string(record->days) + "<size=54>天</size>");
  streak->goButton->onClick.Invoke();
  StepFor(0.5);
  EXPECT_NE(dynamic_cast<Wheel*>(ui->Top()), nullptr);
}

// The rules sheet opens over the goal's panel and closes from its own button.
TEST_F(PanelLayoutsTest, TheFinalTargetsRulesSheetOpensOverItAndClosesFromItsButton) {
  ui->ShowFinalTarget();
  StepFor(0.5);
  auto* target = dynamic_cast<FinalTarget*>(ui->Top());
  ASSERT_NE(target, nullptr);
  engine::GameObject* sheet = target->rule->gameObject();
  // Sibling indices can be compared only under one parent, so the sheet's parent is pinned before
  // its place in the drawing order is checked.
  ASSERT_EQ(sheet->transform()->parent(), target->transform());
  EXPECT_GT(sheet->transform()->GetSiblingIndex(), target->GetAniRectTransform()->transform()->GetSiblingIndex())
      << "the sheet draws over the panel";
  target->ruleButton->onClick.Invoke();
  StepFor(0.5);
  EXPECT_TRUE(sheet->activeSelf());
  EXPECT_EQ(ui->Top(), target) << "the sheet does not go on the stack";
  target->ruleCloseButton->onClick.Invoke();
  StepFor(0.5);
  // The sheet is judged by its own active state, because it never became the top of the stack and
  // closing it leaves Top() unchanged.
  EXPECT_FALSE(sheet->activeSelf());
}

// The progress fills grow from their track's left end and, full, stay inside the track: the
// panels only resize them, so the layouts' anchors and pivots decide where they go.
TEST_F(PanelLayoutsTest, ProgressFillsGrowFromTheLeftEndOfTheirTracksAndStayInsideThem) {
  struct Case {
    const char* field;
    std::function<engine::RectTransform*(UIBase*)> track, fill;
    float full;  // the widest the panel makes the fill
  } cases[] = {
      {"finalTarget",
       [](UIBase* p) { return p->transform()->Find("Content/Bar")->gameObject()->GetComponent<engine::RectTransform>(); },
       [](UIBase* p) { return static_cast<FinalTarget*>(p)->pro.Get(); }, FinalTarget::FillSize(1).x},
      {"wxCashPanel",
       [](UIBase* p) { return static_cast<WXCashPanel*>(p)->proObj->GetComponent<engine::RectTransform>(); },
       [](UIBase* p) { return static_cast<WXCashPanel*>(p)->pro.Get(); }, 534.0f + 60.0f},
      {"customSignPanel",
       [](UIBase* p) {
         // Only the first of the four milestone slots is measured.
         engine::GameObject* slot = static_cast<SignPanel*>(p)->behavious->rects[0].Get();
         return slot->transform()->Find("Close/Pro/Bg")->gameObject()->GetComponent<engine::RectTransform>();
       },
       [](UIBase* p) {
         engine::GameObject* slot = static_cast<SignPanel*>(p)->behavious->rects[0].Get();
         return slot->transform()->Find("Close/Pro/Bg/Pro")->gameObject()->GetComponent<engine::RectTransform>();
       },
       std::max(240.0f - 6.0f, CustomSignView::SignBehavious::kMinFill)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    UIBase* panel = ui->GetPanel(c.field);
    ASSERT_NE(panel, nullptr);
    engine::RectTransform* track = c.track(panel);
    engine::RectTransform* fill = c.fill(panel);
    ASSERT_TRUE(track && fill);
    // The height is kept as the layout set it, so only the width differs between the two
    // measurements.
    const float height = fill->sizeDelta().y;
    // Two widths show which end is fixed. With a full width of 594 the quarter is 148.5: pivoted
    // at its left end the fill keeps its xMin, while pivoted at its centre it would move it by
    // 222.75 units at scale 1.
    fill->SetSizeDelta({c.full * 0.25f, height});
    const engine::Rect quarter = fill->worldRect();
    fill->SetSizeDelta({c.full, height});
    const engine::Rect whole = fill->worldRect();
    const engine::Rect bar = track->worldRect();
    EXPECT_NEAR(quarter.xMin(), whole.xMin(), 0.01f) << "the fill's left end stays put";
    EXPECT_GE(whole.xMin(), bar.xMin() - 0.01f);
    // The start may be inset by up to 2% of the track's width, for example 10 units on a track of
    // 500, which leaves room for a border. The line above stops it from starting further left than
    // the track.
    EXPECT_LE(whole.xMin(), bar.xMin() + 0.02f * bar.width) << "the fill starts at the track's left end";
    EXPECT_LE(whole.xMax(), bar.xMax() + 0.01f) << "a full fill stays inside its track";
    EXPECT_GE(whole.yMin(), bar.yMin() - 0.01f);
    EXPECT_LE(whole.yMax(), bar.yMax() + 0.01f);
  }
}

}  // namespace
