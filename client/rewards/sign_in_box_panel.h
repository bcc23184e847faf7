// SignInBoxPanel: a reward box that drops in, bounces, opens and shows what it held, then
// removes itself. Each showing is a fresh copy of the template (UIManager::ShowSignInBox).
#pragma once

#include <any>
#include <string>

#include "client/ui/ui_base.h"
#include "client/ui/ui_manager.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
class Image;
}  // namespace engine

class SignInBoxPanel : public engine::Behaviour<SignInBoxPanel, UIBase> {
 public:
  static constexpr float kTipSeconds = 2.0f;

  engine::Ref<engine::Image> box;
  engine::Ref<engine::GameObject> tip;
  // The light that flashes as the box settles; a copy is made under the panel each time.
  engine::Ref<engine::GameObject> lightEffect;
  SignInBoxReward data;

  std::string GetTitle() override { return ""; }
  bool IsBackEnable() override { return true; }
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;

 private:
  void Opened();
  void ShowTip();
  void Flash();
};
