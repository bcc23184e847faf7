/*
 * Shows the prize of a win for a moment and then closes itself. OnShow starts one timer for Reveal
 * and one for hiding, both tied to the current generation; OnHide moves the generation on and puts
 * the texts away. Paying the prize is left to SlotsPanel, so nothing here touches the balance.
 */
#include "client/rewards/slots_reward_panel.h"

#include "client/config/reward_config.h"
#include "client/rewards/slots_panel.h"
#include "client/ui/audio_manager.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_utils.h"
#include "client/util/format_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "engine/ui/text.h"

namespace {
constexpr glm::vec2 kConfettiAt[] = {{560, 300}, {-560, 300}, {560, -300}, {-560, -300}};
}  // namespace

void SlotsRewardPanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(dollarReward);
  map.Remap(chipsReward);
  map.Remap(confetti);
}

void SlotsRewardPanel::OnShow(const std::any& data) {
  // The pointer form of any_cast gives null instead of throwing when data holds no RewardConfig.
  const auto* won = std::any_cast<RewardConfig>(&data);
  if (won == nullptr) return;
  const uint64_t showing = ++generation_;
  engine::Ref<SlotsRewardPanel> self(this);
  // Taken out by value because won points into data, which need not outlive this call, while the
  // timers run later.
  const int32_t type = won->rewardType;
  const float amount = won->rewardAmount;
  UIUtils::DelayAction(kRevealDelay, [self, showing, type, amount] {
    if (self && self->generation_ == showing) self->Reveal(type, amount);
  });
  UIUtils::DelayAction(kCloseDelay, [self, showing] {
    if (!self || self->generation_ != showing) return;
    if (UIManager* ui = UIManager::Instance()) ui->HideSlotsReward();
  });
}

void SlotsRewardPanel::Reveal(int32_t type, float amount) {
  if (type == static_cast<int32_t>(RewardType::Chips)) {
    Pop(chipsReward.Get(), "+" + FormatUtils::FormatThousand(static_cast<int64_t>(amount)));
    return;
  }
  // Any other type reveals nothing, and the panel still closes on its timer.
  if (type != static_cast<int32_t>(RewardType::Money)) return;
  for (const glm::vec2& at : kConfettiAt) {
    SlotsPanel::Burst(confetti.Get(), transform(), at, kConfettiScale, kConfettiSeconds);
  }
  AudioManager::PlaySlotsDollar();
  Pop(dollarReward.Get(), FormatUtils::Format("+${0}", amount));
}

void SlotsRewardPanel::Pop(engine::Text* text, const std::string& words) {
  if (text == nullptr) return;
  text->SetText(words);
  text->gameObject()->SetActive(true);
  engine::Transform* t = text->transform();
  // Starting from nothing at 0.5 s and growing for 0.5 s, the text is full size at 1 s, half a
  // second before the close.
  t->SetLocalScale({0, 0, 1});
  engine::Tweens::Scale(t, 1.0f, kPopSeconds).SetUpdate(true);
}

void SlotsRewardPanel::OnHide() {
  ++generation_;
  for (engine::Text* text : {dollarReward.Get(), chipsReward.Get()}) {
    if (text != nullptr) text->gameObject()->SetActive(false);
  }
}
