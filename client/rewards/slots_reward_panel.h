// SlotsRewardPanel: the slot machine's win. Half a second in, the prize pops up (chips as a
// count, money with confetti and the coin sound); the panel closes itself after 1.5 s.
#pragma once

#include <any>

#include "client/ui/ui_base.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

class SlotsRewardPanel : public engine::Behaviour<SlotsRewardPanel, UIBase> {
 public:
  static constexpr float kRevealDelay = 0.5f;
  static constexpr float kPopSeconds = 0.5f;
  static constexpr float kCloseDelay = 1.5f;
  static constexpr float kConfettiScale = 60.0f;
  static constexpr float kConfettiSeconds = 2.0f;

  engine::Ref<engine::Text> dollarReward;
  engine::Ref<engine::Text> chipsReward;
  engine::Ref<engine::GameObject> confetti;

  void OnShow(const std::any& data) override;
  void OnHide() override;
  void OnCloned(const engine::CloneMap& map) override;

 private:
  void Reveal(int32_t type, float amount);
  void Pop(engine::Text* text, const std::string& words);
  // Bumped on every show and hide, so a reveal or close timer of an earlier showing does nothing.
  uint64_t generation_ = 0;
};
