/*
 * Builds each reel's strip once and spins it to an outcome that is fixed before anything moves.
 * StartSlots turns the reward from GetNextRewardConfig into one row per reel and passes each to
 * MoveReel; a reel reports to OnReelStopped when it ends, and the last report calls
 * OnSlotsCompleted, which frees the machine for the next spin. RowY, WrapY and ShownSymbol rely on
 * the cell order and spacing laid down in InitSlots, so these have to change together.
 */
#include "client/rewards/slots_controller.h"

#include <algorithm>
#include <cmath>

#include "client/rewards/panel_nodes.h"
#include "client/rewards/slots_item.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/random_tool.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"

void SlotsController::OnCloned(const engine::CloneMap& map) {
  for (auto& reel : slots) map.Remap(reel);
  map.Remap(item);
  // A copy builds its own strips on its first start.
  mSlotsItems.clear();
  mItems.clear();
  cellSymbols_.clear();
  spins_.clear();
  isInit = false;
  // The callbacks of a spin in progress hold the source machine, so a copied true would never be
  // cleared and RunSlots would keep refusing on the copy.
  running = false;
  compelteCount = 0;
}

void SlotsController::Start() { InitSlots(); }

int SlotsController::ReelCount() const { return std::min(static_cast<int>(slots.size()), kReels); }

void SlotsController::SetSlotsEnabled(bool enabled) { gameObject()->SetActive(enabled); }

// Looks at the whole hierarchy, so a machine switched on under an inactive parent still counts as
// off and RunSlots ignores it.
bool SlotsController::IsSlotsEnable() const { return gameObject()->activeInHierarchy(); }

void SlotsController::RunSlots() {
  if (running || !IsSlotsEnable()) return;
  StartSlots();
}

// Row r is cell r + 1, because the extra cell comes first; min keeps a row that is too large on
// the last symbol. With 6 symbols, height 200 and spacing 20, totalHeight is 2180, so row 0 gives
// 100 + 220 - 1090 = -770 and row 5 gives 330.
int32_t SlotsController::RowY(int32_t row) const {
  const int32_t pos = -(itemHeigth / 2) - std::min(row + 1, itemCount) * (itemHeigth + itemSpac);
  return -pos - totalHeight / 2;
}

// The bottom copy of row 0 is cell itemCount + 2, just after the copy of the extra cell. With the
// same 6 symbols this is 8 * 220 + 100 - 1090 = 770.
int32_t SlotsController::WrapY() const {
  return (itemCount + 2) * (itemHeigth + itemSpac) + itemHeigth / 2 - totalHeight / 2;
}

int32_t SlotsController::SymbolOf(const RewardConfig& reward) const {
  for (size_t i = 0; i < slotsConfigs.size(); ++i) {
    if (slotsConfigs[i].config.Equals(&reward)) return static_cast<int32_t>(i);
  }
  return -1;
}

engine::RectTransform* SlotsController::Content(int reel) const {
  engine::GameObject* go = reel < static_cast<int>(slots.size()) ? slots[reel].Get() : nullptr;
  return panel_nodes::Child<engine::RectTransform>(go, "content");
}

int32_t SlotsController::ShownSymbol(int reel) const {
  const engine::RectTransform* content = Content(reel);
  if (content == nullptr || reel >= static_cast<int>(cellSymbols_.size())) return -1;
  const auto& cells = cellSymbols_[reel];
  if (cells.empty()) return -1;
  // Cell k is centred in the window when the strip's y is h/2 + k(h + s) - total/2.
  const float step = static_cast<float>(std::max(itemHeigth + itemSpac, 1));
  const float offset = content->anchoredPosition().y + static_cast<float>(totalHeight / 2 - itemHeigth / 2);
  // Rounding picks the nearest cell even in mid-spin: at y = -770 the offset is 220, one step,
  // which is cell 1 and so row 0. The clamp keeps the index valid when the strip lies beyond
  // either end.
  const int k = std::clamp(static_cast<int>(std::lround(offset / step)), 0, static_cast<int>(cells.size()) - 1);
  return cells[k];
}

// Runs from Start or from the first spin, whichever comes first. The reels, the template and the
// symbols have to be set by then, as later changes do not rebuild the strips.
void SlotsController::InitSlots() {
  if (isInit) return;
  isInit = true;
  itemCount = static_cast<int32_t>(slotsConfigs.size()) + GetExtraItemCount();
  // Room for itemCount + 4 cells, with a gap between neighbours: the extra one, the symbols and
  // the three copies.
  totalHeight = itemHeigth + (itemHeigth + itemSpac) * (itemCount + 3);
  const int reels = ReelCount();
  mItems.assign(reels, {});
  mSlotsItems.assign(reels, {});
  cellSymbols_.assign(reels, {});
  for (int reel = 0; reel < reels; ++reel) {
    // Each id goes in at a uniformly drawn place of the order built so far.
    std::vector<int32_t>& order = mItems[reel];
    for (int32_t id = 0; id < itemCount; ++id) {
      const int32_t at = RandomTool::Get(0, static_cast<int32_t>(order.size()));
      order.insert(order.begin() + at, id);
    }
    std::vector<int32_t>& cells = cellSymbols_[reel];
    // Without symbols this cell is -1 and the copies repeat it, so cells[k] exists for each k and
    // the strip has four cells that show no symbol.
    cells.push_back(itemCount > 0 ? order[RandomTool::Get(0, itemCount)] : -1);
    cells.insert(cells.end(), order.begin(), order.end());
    for (int k = 0; k < 3; ++k) cells.push_back(cells[k]);

    engine::RectTransform* content = Content(reel);
    // The order is already stored, so a reel without content still gets a row; MoveReel then
    // counts it as stopped at once.
    if (content == nullptr) continue;
    auto* group = content->gameObject()->GetComponent<engine::VerticalLayoutGroup>();
    if (group == nullptr) group = content->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
    group->spacing = static_cast<float>(itemSpac);
    group->childAlignment = engine::TextAnchor::UpperCenter;
    // With forced expansion off, the cells keep the height and spacing that RowY counts on.
    group->childForceExpandWidth = false;
    group->childForceExpandHeight = false;
    content->SetSizeDelta({static_cast<float>(itemWidth), static_cast<float>(totalHeight)});
    for (int32_t symbol : cells) {
      engine::GameObject* cell =
          item ? engine::Instantiate(item.Get(), content->transform()) : engine::GameObject::Create("Item", content->gameObject());
      cell->SetActive(true);
      cell->transform()->SetLocalPosition({0, 0, 0});
      cell->transform()->SetLocalScale({1, 1, 1});
      auto* rect = cell->GetComponent<engine::RectTransform>();
      if (rect == nullptr) rect = cell->AddComponent<engine::RectTransform>();
      rect->SetSizeDelta({static_cast<float>(itemWidth), static_cast<float>(itemHeigth)});
      if (cell->GetComponent<SlotsItem>() == nullptr) cell->AddComponent<SlotsItem>();
      auto* image = cell->GetComponent<engine::Image>();
      if (image == nullptr) image = cell->AddComponent<engine::Image>();
      // Ids added by GetExtraItemCount lie past the end of slotsConfigs, so their cells keep the
      // image they came with.
      if (symbol >= 0 && symbol < static_cast<int32_t>(slotsConfigs.size())) image->SetSprite(slotsConfigs[symbol].sprite);
      mSlotsItems[reel].emplace_back(cell);
    }
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
  }
  const std::vector<int32_t> rows = RandomRows();
  for (int reel = 0; reel < reels; ++reel) {
    if (engine::RectTransform* content = Content(reel)) {
      content->SetAnchoredPosition({content->anchoredPosition().x, static_cast<float>(RowY(rows[reel]))});
    }
  }
}

// A losing line: no reel shows the symbol first drawn for the reel before it, so the first
// two reels always differ and three equal symbols never line up.
std::vector<int32_t> SlotsController::RandomRows() const {
  std::vector<int32_t> rows(mItems.size(), 0);
  int32_t previous = -1;
  for (size_t reel = 0; reel < mItems.size(); ++reel) {
    if (itemCount <= 0 || mItems[reel].empty()) continue;
    int32_t row = RandomTool::Get(0, itemCount);
    const int32_t drawn = mItems[reel][row];
    // Steps back one place and wraps from row 0 to the last: with 6 symbols, (0 + 5) % 6 = 5.
    if (reel > 0 && drawn == previous) row = (row + itemCount - 1) % itemCount;
    previous = drawn;
    rows[reel] = row;
  }
  return rows;
}

void SlotsController::StartSlots() {
  InitSlots();
  compelteCount = 0;
  running = true;
  const RewardConfigPtr outcome = GetNextRewardConfig();
  const int reels = ReelCount();
  std::vector<int32_t> rows;
  float stagger = 0.2f;
  if (outcome && outcome->rewardType != static_cast<int32_t>(RewardType::None)) {
    stagger = 0.1f;
    const int32_t symbol = SymbolOf(*outcome);
    // A prize with no picture on the reels is still paid; the reels then stop on a loss.
    rows = RandomRows();
    if (symbol >= 0) {
      for (int reel = 0; reel < reels; ++reel) {
        // Each reel has its own shuffle, so the row of the winning symbol has to be looked up reel
        // by reel.
        const auto& order = mItems[reel];
        const auto at = std::find(order.begin(), order.end(), symbol);
        if (at != order.end()) rows[reel] = static_cast<int32_t>(at - order.begin());
      }
    }
  } else {
    rows = RandomRows();
  }
  spins_.clear();
  // With no reel to report a stop, the spin has to be finished here or running would stay true.
  if (reels == 0) {
    OnSlotsCompleted();
    return;
  }
  for (int reel = 0; reel < reels; ++reel) MoveReel(reel, rows[reel], stagger * static_cast<float>(reel));
}

void SlotsController::MoveReel(int reel, int32_t row, float delay) {
  engine::RectTransform* content = Content(reel);
  engine::Ref<SlotsController> self(this);
  if (content == nullptr) {
    OnReelStopped();
    return;
  }
  engine::Ref<engine::RectTransform> strip(content);
  auto setY = [strip](float y) {
    if (engine::RectTransform* rt = strip.Get()) rt->SetAnchoredPosition({rt->anchoredPosition().x, y});
  };
  const float total = static_cast<float>(std::max(totalHeight, 1));
  const float now = content->anchoredPosition().y;
  const float top = static_cast<float>(RowY(0));
  const float wrap = static_cast<float>(WrapY());
  const float target = static_cast<float>(RowY(row));
  engine::Sequence spin = engine::Tweens::Sequence();
  spin.AppendInterval(delay);
  // The run to row 0 takes time in proportion to its distance, so its speed does not depend on
  // where the last spin ended: from 330 to -770 on a strip of 2180 it is 1100 / 2180 * 0.6, about
  // 0.30 s.
  spin.Append(engine::Tweens::Float(now, top, std::fabs(now - top) / total * kPassSeconds, setY)
                  .SetEase(engine::Ease::Linear));
  // Starting each pass at the bottom copy of row 0 is the invisible jump back.
  for (int pass = 0; pass < 2; ++pass) {
    spin.Append(engine::Tweens::Float(wrap, top, kPassSeconds, setY).SetEase(engine::Ease::Linear));
  }
  // Also enters at the bottom copy, then slows onto the target. Row 5 at 330 is 440 away from 770,
  // which gives 440 / 2180 * 0.6 + 0.2, about 0.32 s.
  spin.Append(engine::Tweens::Float(wrap, target, std::fabs(wrap - target) / total * kPassSeconds + kSettleExtra, setY)
                  .SetEase(engine::Ease::OutQuad));
  spin.SetUpdate(true).SetTarget(content).OnComplete([self] {
    if (SlotsController* machine = self.Get()) machine->OnReelStopped();
  });
  spins_.push_back(spin);
}

void SlotsController::OnReelStopped() {
  ++compelteCount;
  if (compelteCount == ReelCount()) OnSlotsCompleted();
}

// An override has to call this or clear running itself, or RunSlots refuses every later spin.
void SlotsController::OnSlotsCompleted() { running = false; }
