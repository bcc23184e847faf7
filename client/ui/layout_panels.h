// Panels built from their layouts under a parent, each handed to the panel manager under the
// field the game opens it by.
#pragma once

#include <span>
#include <utility>

class UIManager;
namespace engine {
class Transform;
}

// Layout name and panel-manager field; an empty field builds the panel without registering it.
using LayoutPanel = std::pair<const char*, const char*>;

// Instantiates each layout under `parent` and registers its panel with `ui` (when given). A
// layout that builds no panel is logged and skipped, so one broken file costs only its panel.
void AddLayoutPanels(engine::Transform* parent, UIManager* ui, std::span<const LayoutPanel> panels);
