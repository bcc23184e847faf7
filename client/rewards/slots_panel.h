// SlotsPanel: the slot machine's panel. Showing it opens with a burst and spins once for
// free; a win throws confetti, shows the prize and pays it locally; a losing first spin offers
// one more spin for a rewarded video. However it ends, closing it lets the camera travel again.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "client/ads/ui_ad_base.h"
#include "client/config/reward_config.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
class Transform;
}  // namespace engine

class MineSlotsController;

class SlotsPanel : public engine::Behaviour<SlotsPanel, UIAdBase> {
 public:
  static constexpr const char* kVideoType = "10";
  // Spins per showing: the free one and one after a video.
  static constexpr int kMaxSpins = 2;
  static constexpr float kEffectScale = 150.0f;
  // How far an effect has spread when it ends, as a factor of its scale.
  static constexpr float kSpread = 1.3f;
  static constexpr float kMagicSeconds = 1.5f;
  static constexpr float kConfettiSeconds = 1.2f;
  static constexpr float kMachineDelay = 0.5f;
  static constexpr float kMachineGrow = 0.2f;
  static constexpr float kWinCloseDelay = 1.2f;
  static constexpr float kLossCloseDelay = 0.5f;

  // Scene data.
  engine::Ref<engine::Button> tryAgain;
  engine::Ref<engine::Button> noThanks;
  engine::Ref<engine::Button> ruleButton;
  engine::Ref<MineSlotsController> slotsController;
  engine::Ref<engine::GameObject> magicSlots;
  engine::Ref<engine::GameObject> confettiSlots;
  std::vector<glm::vec2> confettiPos;

  // The last spin won.
  bool reward = false;
  // Spins started since the panel was shown.
  int32_t count = 0;

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnShowAnimatorFinished() override;
  // The spin decides when the machine closes: the back key cannot cut it short (the camera
  // would stay stopped).
  bool Block() override { return true; }
  // Uncovered again (the rules list closed): the machine carries on where it was.
  void Back() override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                             double network_worth) override;

  // The machine has stopped; `outcome` is the prize it drew, if any.
  void OnSlotsCompleted(const RewardConfigPtr& outcome);
  void OnTryAgain();
  void OnNoThanks();
  void OnRule();

  // A copy of an effect template under `parent` at `at`, spreading out a little while it
  // lasts and gone after `seconds` of real time.
  static void Burst(const engine::GameObject* effect, engine::Transform* parent, glm::vec2 at, float scale,
                    float seconds);

 private:
  void Spin();
  void ShowButtons(bool show);
  void CloseAfter(float seconds);
  bool wired_ = false;
};
