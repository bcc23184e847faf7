// CashPro: how to earn more vouchers. Each button closes every panel and leads to one way of
// earning; the HUD owns two of them and installs their hooks.
#pragma once

#include <functional>

#include "client/ui/ui_base.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

class CashPro : public engine::Behaviour<CashPro, UIBase> {
 public:
  // The HUD's score and bubble entries.
  static inline std::function<void()> onScoreClicked;
  static inline std::function<void()> onBubbleClick;

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnHideAnimatorFinished() override;
  void OnCloned(const engine::CloneMap& map) override;

  void OnOpenAuto();
  void ClaimScore();
  void Redeem();
  void Bubble();
  void Close();

 private:
  bool wired_ = false;
};
