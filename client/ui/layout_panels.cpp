/*
 * Instantiates a list of layouts under one parent and files each resulting panel with the manager.
 */
#include "client/ui/layout_panels.h"

#include "client/ui/ui_base.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

void AddLayoutPanels(engine::Transform* parent, UIManager* ui, std::span<const LayoutPanel> panels) {
  for (const auto& [layout, field] : panels) {
    engine::GameObject* go = engine::Resources::Instantiate(layout, parent);
    // A layout that yields no object and one whose object lacks a UIBase take the same logged
    // path.
    UIBase* panel = go ? go->GetComponent<UIBase>() : nullptr;
    if (panel == nullptr) {
      engine::Log::Error("ui: the {} layout did not build its panel", layout);
      continue;
    }
    if (ui != nullptr && *field != '\0') ui->SetPanel(field, panel);
  }
}
