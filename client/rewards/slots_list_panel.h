// SlotsListPanel: the slot machine's prize list. The rows are built once, on the first show,
// from the layout's data, in stripes of pale green and clear.
#pragma once

#include <any>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "client/rewards/slots_list_data.h"
#include "client/ui/ui_base.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
class RectTransform;
}  // namespace engine

class SlotsListPanel : public engine::Behaviour<SlotsListPanel, UIBase> {
 public:
  static constexpr glm::vec4 kEvenRow{235.0f / 255.0f, 1.0f, 235.0f / 255.0f, 1.0f};

  std::vector<SlotsListData> data;
  engine::Ref<engine::GameObject> item;
  engine::Ref<engine::RectTransform> list;
  engine::Ref<engine::Button> closeButton;
  bool generate = false;

  // "\" followed by "n" becomes a line break.
  static std::string Lines(const std::string& desc);

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnClose();

 private:
  bool wired_ = false;
};
