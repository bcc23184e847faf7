// The reel machine on the virtual clock: the strip it builds and the rows it shows, a prize
// lined up on all three reels, losing lines that never line up, and a spin that runs while
// the game stands still under its panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/config/player_counters.h"
#include "client/rewards/mine_slots_controller.h"
#include "client/rewards/slots_item.h"
#include "engine/core/random.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "tests/client/ui/client_ui_fixture.h"

namespace {

// Spins counted, so a refused start shows as no draw.
class CountingCounters : public PlayerCounters {
 public:
  int spins = 0;
  void IncreaseSlotsTimes() override { ++spins; }
};

// A symbol's number is its index here. The type and amount pairs all differ, so a lookup by reward
// has one right answer: 200 chips is symbol 3.
const RewardConfig kSymbols[] = {{RewardType::Money, 0.3f}, {RewardType::Chips, 500},  {RewardType::Money, 0.5f},
                                 {RewardType::Chips, 200},  {RewardType::Money, 0.1f}};

// Builds a machine by hand from plain objects: five symbols, one cell template and three reels.
// The tests then read its public fields directly.
class SlotsControllerTest : public clientuitest::ClientUIFixture {
 protected:
  void SetUp() override {
    ClientUIFixture::SetUp();
    // Seeded before the strips are built, so whatever is drawn from engine::Random repeats from
    // run to run.
    engine::Random::Seed(17);
    // The current counters are a global pointer to a member of this fixture, so TearDown has to
    // clear it before the fixture goes away.
    PlayerCounters::SetCurrent(&counters);
    auto* go = engine::GameObject::Create("Machine", root);
    go->AddComponent<engine::RectTransform>()->SetSizeDelta({800, 400});
    machine = go->AddComponent<MineSlotsController>();
    machine->itemWidth = 200;
    machine->itemHeigth = 200;
    // Height 200 plus this gap gives a row pitch of 220, the figure the strip height check uses.
    machine->itemSpac = 20;
    machine->rewardTable = std::make_shared<SlotsRewardConfig>();
    for (size_t i = 0; i < std::size(kSymbols); ++i) {
      engine::Sprite picture;
      picture.name = "symbol" + std::to_string(i);
      // Each symbol gets a sprite object of its own, so comparing sprites tells which symbol a
      // cell shows.
      machine->slotsConfigs.push_back({kSymbols[i], std::make_shared<engine::Sprite>(picture)});
    }
    auto* cell = engine::GameObject::Create("Cell", go);
    cell->AddComponent<engine::RectTransform>();
    cell->AddComponent<engine::Image>();
    cell->AddComponent<SlotsItem>();
    // Switched off because it serves as the machine's template, not as a cell to be seen.
    cell->SetActive(false);
    machine->item = engine::Ref<engine::GameObject>(cell);
    for (int r = 0; r < 3; ++r) {
      auto* reel = engine::GameObject::Create("Reel" + std::to_string(r), go);
      reel->AddComponent<engine::RectTransform>()->SetSizeDelta({220, 260});
      // The name matters: StripY finds the moving strip by looking up "content" under the reel.
      engine::GameObject::Create("content", reel)->AddComponent<engine::RectTransform>();
      machine->slots.emplace_back(reel);
    }
    // Has to stay last, because the sizes, symbols, template and reels must be in place when Start
    // runs.
    Step();  // Start builds the strips
  }
  void TearDown() override {
    PlayerCounters::SetCurrent(nullptr);
    ClientUIFixture::TearDown();
  }

  // Replaces the whole table with one prize, so a draw has a single outcome. The clone keeps the
  // table's entry apart from the constant passed in.
  void Prize(const RewardConfig& prize) { machine->rewardTable->baseConfigs = {prize.Clone()}; }
  float StripY(int reel) const {
    return machine->slots[reel]->transform()->Find("content")->gameObject()->GetComponent<engine::RectTransform>()
        ->anchoredPosition().y;
  }
  // Runs one spin to its end on 1/30 s frames; false if it never stops.
  bool SpinToTheEnd() {
    machine->RunSlots();
    // 300 frames of 1/30 s cap the wait at 10 s of virtual time, so a reel that hangs fails the
    // test instead of blocking it.
    for (int i = 0; i < 30 * 10 && machine->IsRuning(); ++i) Step(1.0f / 30.0f);
    return !machine->IsRuning();
  }
  // A reel at rest centres one of its rows exactly.
  void ExpectAtRest(int reel) {
    bool onRow = false;
    // The comparison is exact on purpose: a reel that eases close to a row without snapping onto
    // it fails.
    for (int32_t r = 0; r < machine->itemCount; ++r) onRow = onRow || StripY(reel) == static_cast<float>(machine->RowY(r));
    EXPECT_TRUE(onRow) << "reel " << reel << " stopped between rows at y " << StripY(reel);
  }

  CountingCounters counters;
  MineSlotsController* machine = nullptr;
};

TEST_F(SlotsControllerTest, TheStripHoldsEverySymbolOnceAndWrapsWithoutASeam) {
  const int32_t n = static_cast<int32_t>(std::size(kSymbols));
  ASSERT_TRUE(machine->isInit);
  EXPECT_EQ(machine->itemCount, n);
  // Five symbols make nine cells and eight gaps: 9 x 200 + 8 x 20 = 1960, the same as 200 + 220 x
  // 8.
  EXPECT_EQ(machine->totalHeight, 200 + 220 * (n + 3));
  for (int reel = 0; reel < 3; ++reel) {
    SCOPED_TRACE(reel);
    // Sorted as a copy, because the shuffled order is still needed below to match rows with their
    // pictures.
    std::vector<int32_t> order = machine->mItems[reel];
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    const auto& cells = machine->mSlotsItems[reel];
    ASSERT_EQ(cells.size(), static_cast<size_t>(n + 4));
    auto sprite = [&](size_t k) { return cells[k]->GetComponent<engine::Image>()->sprite(); };
    for (int32_t row = 0; row < n; ++row) {
      // Cell 0 lies before the first row, so row r sits in cell r + 1.
      EXPECT_EQ(sprite(row + 1), machine->slotsConfigs[machine->mItems[reel][row]].sprite) << "row " << row;
    }
    // With five symbols, cells 6, 7 and 8 repeat cells 0, 1 and 2. Cell 7 therefore has the same
    // picture and neighbours as cell 1, and moving the strip between those two positions shows no
    // seam.
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(sprite(n + 1 + k), sprite(k)) << "copy of cell " << k;
    // The layout stacks the cells so that each row's position centres its own cell.
    for (int32_t row = 0; row < n; ++row) {
      const float cellY = cells[row + 1]->transform()->localPosition().y;
      // Moving the strip by RowY must bring the cell to the centre at 0, so the two values cancel
      // out, give or take one unit.
      EXPECT_NEAR(cellY + static_cast<float>(machine->RowY(row)), 0.0f, 1.0f) << "row " << row;
    }
    // Cell n + 2 is the copy of row 0 (cell 7 for five symbols), and WrapY must centre it just as
    // RowY centres a row.
    const float wrapCell = cells[n + 2]->transform()->localPosition().y;
    EXPECT_NEAR(wrapCell + static_cast<float>(machine->WrapY()), 0.0f, 1.0f);
    ExpectAtRest(reel);
  }
}

TEST_F(SlotsControllerTest, SymbolsAreFoundByTheirReward) {
  // Type and amount must both match: 0.2 of money has a known type but no such amount, and 0.3 of
  // chips has the amount of symbol 0 under the wrong type.
  const struct {
    RewardConfig reward;
    int32_t symbol;
  } cases[] = {{{RewardType::Money, 0.3f}, 0},
               {{RewardType::Chips, 200}, 3},
               {{RewardType::Money, 0.2f}, -1},
               {{1003, 1}, -1},
               {{RewardType::Chips, 0.3f}, -1}};
  for (const auto& c : cases) EXPECT_EQ(machine->SymbolOf(c.reward), c.symbol) << c.reward.ToString();
  // The first of two equal symbols wins.
  machine->slotsConfigs.push_back({kSymbols[3], nullptr});
  // The equal symbol was added at index 5, so a search that kept the last match would return 5.
  EXPECT_EQ(machine->SymbolOf(kSymbols[3]), 3);
}

TEST_F(SlotsControllerTest, APrizeLinesUpOnAllThreeReels) {
  for (const RewardConfig& prize : kSymbols) {
    SCOPED_TRACE(prize.ToString());
    Prize(prize);
    ASSERT_TRUE(SpinToTheEnd());
    ASSERT_TRUE(machine->config);
    // Compared by value, because the table holds a clone and not this object.
    EXPECT_TRUE(machine->config->Equals(&prize));
    for (int reel = 0; reel < 3; ++reel) {
      EXPECT_EQ(machine->ShownSymbol(reel), machine->SymbolOf(prize)) << "reel " << reel;
      ExpectAtRest(reel);
    }
    // The same machine spins five times in this loop, so the count must start afresh with each
    // spin to end at 3 again.
    EXPECT_EQ(machine->compelteCount, 3);
  }
}

TEST_F(SlotsControllerTest, LosingLinesNeverLineUp) {
  const struct {
    const char* what;
    std::shared_ptr<RewardConfig> prize;  // null: the table has none
  } cases[] = {{"no prize at all", nullptr},
               {"a prize of type none", std::make_shared<RewardConfig>(RewardType::None, 5)},
               {"a prize with no picture on the reels", std::make_shared<RewardConfig>(1003, 2)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    machine->rewardTable->baseConfigs.clear();
    if (c.prize) machine->rewardTable->baseConfigs = {c.prize};
    // The stops of a losing spin are random, so each case is repeated 40 times to give an
    // accidental line a chance to show.
    for (int spin = 0; spin < 40; ++spin) {
      ASSERT_TRUE(SpinToTheEnd());
      const int32_t a = machine->ShownSymbol(0), b = machine->ShownSymbol(1), d = machine->ShownSymbol(2);
      // Stricter than a missing line of three: the first two reels must already differ.
      EXPECT_NE(a, b) << "spin " << spin;
      EXPECT_FALSE(a == b && b == d) << "spin " << spin;
      for (int reel = 0; reel < 3; ++reel) ExpectAtRest(reel);
    }
    // The pictureless prize is still the spin's outcome, for the panel to pay.
    if (c.prize) {
      EXPECT_TRUE(machine->config && machine->config->Equals(c.prize.get()));
    }
  }
}

TEST_F(SlotsControllerTest, ASpinRunsOnUnscaledTimeAndCannotBeRestartedOrRunSwitchedOff) {
  Prize(kSymbols[1]);
  // With the scale at 0 the scaled clock stands still, so reels driven by it would not finish.
  engine::Time::SetTimeScale(0.0f);
  machine->RunSlots();
  EXPECT_TRUE(machine->IsRuning());
  EXPECT_EQ(counters.spins, 1);
  Step(0.5f);
  machine->RunSlots();
  EXPECT_EQ(counters.spins, 1) << "a second start while the reels turn draws nothing";
  // Up to 120 frames of 1/30 s add 4 s to the half second already run.
  for (int i = 0; i < 120 && machine->IsRuning(); ++i) Step(1.0f / 30.0f);
  EXPECT_FALSE(machine->IsRuning()) << "the reels stop with the game standing still";
  // The time scale is global, so it is put back before anything else depends on it.
  engine::Time::SetTimeScale(1.0f);

  machine->SetSlotsEnabled(false);
  EXPECT_FALSE(machine->IsSlotsEnable());
  machine->RunSlots();
  EXPECT_FALSE(machine->IsRuning());
  // Still 1 from the first spin: the start refused while switched off was not counted either.
  EXPECT_EQ(counters.spins, 1);
  machine->SetSlotsEnabled(true);
  machine->RunSlots();
  EXPECT_TRUE(machine->IsRuning());
}

}  // namespace
