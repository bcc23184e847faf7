// SlotsController: a three-reel machine. Each reel is a vertical strip of symbol cells under
// its "content" child; a spin scrolls every strip through its whole length three times and
// eases it onto a target row, on unscaled time (the machine is shown over a paused game).
//
// The strip holds the reel's shuffled symbols with one extra cell above them and copies of
// the first three cells below, so jumping from the bottom copy back to the top is invisible.
// The base machine never wins; a subclass supplies the outcome through GetNextRewardConfig.
#pragma once

#include <cstdint>
#include <vector>

#include "client/config/reward_config.h"
#include "client/config/slots_reward_config.h"
#include "engine/core/component.h"
#include "engine/tween/sequence.h"

namespace engine {
class GameObject;
class RectTransform;
}  // namespace engine

class SlotsController : public engine::Behaviour<SlotsController> {
 public:
  static constexpr int kReels = 3;
  // One pass over the whole strip takes this long; the last pass adds kSettleExtra.
  static constexpr float kPassSeconds = 0.6f;
  static constexpr float kSettleExtra = 0.2f;

  // Scene data: cell size and spacing in pixels, the reels, the cell template, the symbols
  // (a symbol's id is its index here).
  int32_t itemWidth = 200;
  int32_t itemHeigth = 200;
  int32_t itemSpac = 20;
  std::vector<engine::Ref<engine::GameObject>> slots;
  engine::Ref<engine::GameObject> item;
  std::vector<SlotsRewardSpriteConfig> slotsConfigs;

  // Built with the strips.
  int32_t itemCount = 0;
  int32_t totalHeight = 0;
  std::vector<std::vector<engine::Ref<engine::GameObject>>> mSlotsItems;
  std::vector<std::vector<int32_t>> mItems;
  bool running = false;
  int32_t compelteCount = 0;
  bool isInit = false;

  void Start() override;
  void OnCloned(const engine::CloneMap& map) override;

  // Starts a spin unless one runs or the machine is switched off.
  void RunSlots();
  virtual void StartSlots();
  void SetSlotsEnabled(bool enabled);
  bool IsSlotsEnable() const;
  bool IsRuning() const { return running; }

  // The strip's anchored y that centres row `row` (an index into the reel's order).
  int32_t RowY(int32_t row) const;
  // The anchored y that centres the bottom copy of row 0.
  int32_t WrapY() const;
  // The first symbol whose reward equals `reward`; -1 when none does.
  int32_t SymbolOf(const RewardConfig& reward) const;
  // The symbol the reel's window shows now (the cell nearest its centre); -1 before building.
  int32_t ShownSymbol(int reel) const;
  // How many reels a spin moves: the reels present, at most three.
  int ReelCount() const;

 protected:
  // The outcome of the spin just started; the base machine has none.
  virtual RewardConfigPtr GetNextRewardConfig() { return nullptr; }
  virtual int32_t GetExtraItemCount() { return 0; }
  virtual void OnSlotsCompleted();

 private:
  void InitSlots();
  std::vector<int32_t> RandomRows() const;
  engine::RectTransform* Content(int reel) const;
  void MoveReel(int reel, int32_t row, float delay);
  void OnReelStopped();

  // Per reel, the symbol each strip cell draws.
  std::vector<std::vector<int32_t>> cellSymbols_;
  std::vector<engine::Sequence> spins_;
};
