// Toast: the short message every user-facing error uses. One per scene, created on first
// use from the "Toast" layout; a message replaces the one on screen, and the toast stays
// until 1.8 s of unscaled time after the last message.
#pragma once

#include "engine/core/component.h"

#include <string>

namespace engine {
class Image;
class Text;
}  // namespace engine

class Toast : public engine::Behaviour<Toast> {
 public:
  static constexpr float kShowSeconds = 1.8f;

  static void Message(const std::string& msg);
  static Toast* Instance();

  engine::Ref<engine::Image> bg;
  engine::Ref<engine::Text> text;
  int32_t mToastCount = 0;

  void Show(const std::string& msg);
  bool isShowing() const;

  void Awake() override;
  void OnDestroy() override;
  void OnCloned(const engine::CloneMap& map) override;
  uint32_t UpdatePhases() const override { return 0; }
};
