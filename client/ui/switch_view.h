// SwitchView: an on/off switch — a background the player taps and a handle that slides to
// the "select" or "normal" side, both recoloured for the state. While the handle is moving
// further taps are ignored, so a quick double tap changes the state once.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/ui_event.h"

#include <glm/glm.hpp>

namespace engine {
class Image;
}

class SwitchView : public engine::Behaviour<SwitchView> {
 public:
  static constexpr float kMoveSeconds = 0.2f;

  engine::Ref<engine::Image> bg;
  engine::Ref<engine::Image> handle;
  bool select = false;
  bool ani = false;
  float selectPos = 30;
  float normalPos = -30;
  glm::vec4 bgSelect{0.3f, 0.85f, 0.4f, 1}, bgNormal{0.75f, 0.75f, 0.75f, 1};
  glm::vec4 handleSelect{1, 1, 1, 1}, handleNormal{0.95f, 0.95f, 0.95f, 1};

  engine::UIEvent<bool> OnStateChanged;

  // Ignored while the handle moves or when the state is already `select`.
  void SetSelect(bool select, bool animator, bool callback);

  SwitchView() = default;
  SwitchView(const SwitchView& other);
  void Start() override;
  void OnCloned(const engine::CloneMap& map) override;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  void OnBgClicked();
};
