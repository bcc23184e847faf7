// The slot machine's win panel and prize list as their layouts build them: what a prize shows
// and when, the confetti of a money prize, the panel closing itself; the list's rows striped,
// with their line breaks, built once however often the list opens.
#include <gtest/gtest.h>

#include <string>

#include "client/rewards/mine_slots_controller.h"
#include "client/rewards/slots_layouts.h"
#include "client/rewards/slots_list_panel.h"
#include "client/rewards/slots_panel.h"
#include "client/rewards/slots_reward_panel.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/client/ui/client_ui_fixture.h"

namespace {

// Uses the real layouts rather than hand-made objects, so wrong wiring in a layout fails in SetUp
// before any test body runs.
class SlotsRewardListTest : public clientuitest::ClientUIFixture {
 protected:
  void SetUp() override {
    ClientUIFixture::SetUp();
    SlotsLayouts::AddPanels(root, manager);
    win = dynamic_cast<SlotsRewardPanel*>(manager->GetPanel("slotsRewardPanel"));
    list = dynamic_cast<SlotsListPanel*>(manager->GetPanel("slotsListPanel"));
    ASSERT_TRUE(win && list);
    ASSERT_TRUE(win->dollarReward && win->chipsReward && win->confetti);
    ASSERT_TRUE(list->item && list->list && list->closeButton);
  }
  void StepFor(float seconds) {
    // Counts 1/60 s for each step, so 0.4 s is about 24 frames. Rounding can add one, which is why
    // the checks keep clear of the exact moments.
    for (float t = 0; t < seconds; t += 1.0f / 60.0f) Step();
  }
  // Live copies of the confetti template under the win panel.
  int Confetti() const {
    int n = 0;
    engine::Transform* t = win->transform();
    for (int i = 0; i < t->childCount(); ++i) {
      engine::GameObject* c = t->GetChild(i)->gameObject();
      // The template is left out by identity, and rfind from position 0 is a prefix test, so
      // copies whose names carry a suffix still count.
      if (c != win->confetti.Get() && c->activeSelf() && c->name().rfind("Confetti", 0) == 0) ++n;
    }
    return n;
  }
  // Reads the object's own flag, not that of its parents, so a text left switched on is noticed
  // even after the panel has closed.
  static bool Shown(const engine::Ref<engine::Text>& text) { return text->gameObject()->activeSelf(); }

  SlotsRewardPanel* win = nullptr;
  SlotsListPanel* list = nullptr;
};

TEST_F(SlotsRewardListTest, APrizeShowsHalfASecondInAndThePanelClosesItself) {
  // Each case is looked at about 0.4, 0.6, 1.1, 1.7 and 2.7 s after opening: before the prize,
  // while it pops in, at full size, after the panel closes, and after the confetti has gone.
  const struct {
    const char* what;
    std::any data;
    const char* dollar;  // null: hidden
    const char* chips;
    int confetti;
  } cases[] = {
      {"chips in thousands", RewardConfig(RewardType::Chips, 1500), nullptr, "+1,500", 0},
      {"money with confetti", RewardConfig(RewardType::Money, 0.5f), "+$0.5", nullptr, 4},
      {"a collection piece shows nothing", RewardConfig(1003, 2), nullptr, nullptr, 0},
      {"data that is not a prize shows nothing", std::any(std::string("0.5")), nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    manager->ShowSlotsReward(c.data);
    StepFor(0.4f);
    EXPECT_FALSE(Shown(win->dollarReward));
    EXPECT_FALSE(Shown(win->chipsReward));
    StepFor(0.2f);
    EXPECT_EQ(Shown(win->dollarReward), c.dollar != nullptr);
    EXPECT_EQ(Shown(win->chipsReward), c.chips != nullptr);
    EXPECT_EQ(Confetti(), c.confetti);
    const bool shown = c.dollar != nullptr || c.chips != nullptr;
    // When neither text is expected this falls back to the chips text, but it is read only under
    // shown.
    const engine::Ref<engine::Text>& popped = c.dollar ? win->dollarReward : win->chipsReward;
    if (shown) {
      EXPECT_EQ(popped->text(), c.dollar ? c.dollar : c.chips);
      EXPECT_LT(popped->transform()->localScale().x, 1.0f) << "still popping in";
    }
    StepFor(0.5f);
    if (shown) {
      EXPECT_FLOAT_EQ(popped->transform()->localScale().x, 1.0f);
    }
    EXPECT_EQ(manager->Top(), win);
    StepFor(0.6f);
    // The pointer form of any_cast gives null for another type instead of throwing. A collection
    // piece is a RewardConfig, so it counts as a prize and closes the panel although it shows
    // nothing.
    const bool prize = std::any_cast<RewardConfig>(&c.data) != nullptr;
    // A prize closes itself 1.5 s in; anything else waits to be closed.
    EXPECT_EQ(manager->Top() == nullptr, prize);
    // The string case has no closing timer, so it is closed by hand before the next case opens the
    // panel.
    if (!prize) manager->HideSlotsReward();
    EXPECT_FALSE(Shown(win->dollarReward));
    EXPECT_FALSE(Shown(win->chipsReward));
    StepFor(1.0f);
    EXPECT_EQ(manager->Top(), nullptr);
    // The confetti came by 0.6 s and this is about 2.7 s in, just past its two seconds.
    EXPECT_EQ(Confetti(), 0) << "the confetti is gone 2 s after it came";
  }
}

TEST_F(SlotsRewardListTest, AnEarlierShowingsTimersDoNotCloseTheNextOne) {
  manager->ShowSlotsReward(RewardConfig(RewardType::Chips, 200));
  StepFor(1.0f);
  manager->HideSlotsReward();
  // The second showing begins at 1.3 s. A close timer left from the first would fire at 1.5 s,
  // while the second's own is not due until 2.8 s.
  StepFor(0.3f);
  manager->ShowSlotsReward(RewardConfig(RewardType::Chips, 300));
  StepFor(0.8f);  // 1.8 s after the first showing
  EXPECT_EQ(manager->Top(), win);
  // The text must belong to the second prize, which a leftover 200 would disprove.
  EXPECT_EQ(win->chipsReward->text(), "+300");
}

TEST_F(SlotsRewardListTest, LineBreaksInTheDescriptions) {
  // The descriptions hold a backslash followed by the letter n as two characters, and that pair
  // becomes one line break. A lone backslash at the end stays, and of two backslashes before an n
  // only the second is used up.
  const struct {
    const char* desc;
    const char* shown;
  } cases[] = {{"200\\n红包券", "200\n红包券"}, {"a\\nb\\nc", "a\nb\nc"}, {"no break", "no break"},
               {"ends with \\", "ends with \\"}, {"\\\\n", "\\\n"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(SlotsListPanel::Lines(c.desc), c.shown) << c.desc;
}

TEST_F(SlotsRewardListTest, TheListBuildsItsStripedRowsOnce) {
  // Two rows are the least that show both stripe colours.
  ASSERT_GE(list->data.size(), 2u);
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    manager->ShowSlotsRewardList();
    StepFor(0.4f);
    EXPECT_EQ(manager->Top(), list);
    engine::Transform* rows = list->list->transform();
    // Checked on both openings: rows built a second time would double the count. The template must
    // not sit among the rows either, as it would add one.
    ASSERT_EQ(rows->childCount(), static_cast<int>(list->data.size()));
    for (int i = 0; i < rows->childCount(); ++i) {
      engine::GameObject* row = rows->GetChild(i)->gameObject();
      const SlotsListData& d = list->data[i];
      EXPECT_TRUE(row->activeSelf());
      // Rows 0, 2, 4 and so on take the stripe colour, while odd rows are fully transparent.
      EXPECT_EQ(row->GetComponent<engine::Image>()->color(), i % 2 == 0 ? SlotsListPanel::kEvenRow : glm::vec4(0));
      EXPECT_EQ(row->transform()->Find("Text")->gameObject()->GetComponent<engine::Text>()->text(),
                SlotsListPanel::Lines(d.desc));
      EXPECT_EQ(row->transform()->Find("Text1")->gameObject()->GetComponent<engine::Text>()->text(), d.probability);
      auto* picture = row->transform()->Find("Image")->gameObject()->GetComponent<engine::Image>();
      // An assert rather than an expect, because the next line reads through the sprite.
      ASSERT_TRUE(picture->sprite()) << d.sprite;
      EXPECT_EQ(picture->sprite()->name, d.sprite);
    }
    list->closeButton->onClick.Invoke();
    StepFor(0.4f);
    EXPECT_EQ(manager->Top(), nullptr);
  }
}

TEST_F(SlotsRewardListTest, EverySymbolOfTheMachineHasItsPicture) {
  auto* machinePanel = dynamic_cast<SlotsPanel*>(manager->GetPanel("slotsPanel"));
  ASSERT_TRUE(machinePanel && machinePanel->slotsController);
  const auto& symbols = machinePanel->slotsController->slotsConfigs;
  // Without this an empty symbol list would pass, as the loop would check nothing.
  ASSERT_FALSE(symbols.empty());
  for (size_t i = 0; i < symbols.size(); ++i) {
    EXPECT_TRUE(symbols[i].sprite) << symbols[i].config.ToString();
    // SymbolOf returns the first match, so if symbol 4 repeated symbol 1 the lookup would give 1
    // instead of 4.
    EXPECT_EQ(machinePanel->slotsController->SymbolOf(symbols[i].config), static_cast<int32_t>(i)) << "two equal symbols";
  }
}

}  // namespace
