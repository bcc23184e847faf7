// FinalTarget: the progress bar toward the long-term cash goal. The server answers with the
// player's fraction of the goal as text; the bar keeps the last answer it could read, so a
// failed request leaves it as it was.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "client/rewards/rule_panel.h"
#include "client/ui/ui_base.h"
#include "engine/core/object.h"
#include "glm/vec2.hpp"

namespace engine {
class Button;
class RectTransform;
class Text;
}  // namespace engine

class FinalTarget : public engine::Behaviour<FinalTarget, UIBase> {
 public:
  static constexpr const char* kNativeType = "2009";
  static constexpr float kNativeLift = 350.0f;
  static constexpr float kBarWidth = 526.0f;
  static constexpr float kBarStart = 54.0f;
  static constexpr float kBarHeight = 54.0f;

  // Scene data.
  engine::Ref<engine::RectTransform> pro;
  engine::Ref<engine::Text> proText;
  engine::Ref<RulePanel> rule;
  engine::Ref<engine::Button> closeButton;
  engine::Ref<engine::Button> goButton;
  engine::Ref<engine::Button> cashButton;
  engine::Ref<engine::Button> ruleButton;
  engine::Ref<engine::Button> ruleCloseButton;

  bool loading = false;
  bool native = false;
  std::shared_ptr<std::string> data;  // the last fraction the server sent

  // The fraction in [0, 1]; none for text that is not a finite number.
  static std::optional<float> ReadFraction(const std::string& text);
  static std::string ProgressText(float fraction);
  static glm::vec2 FillSize(float fraction);

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;
  void onNativeClosed() override;

  void Draw();
  void Close();
  void OnCash();
  void OnRule();
  void CloseRule();

 private:
  void PlaceRule(float y);
  bool listening_ = false;
};
