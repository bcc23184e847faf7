#include "client/rewards/collections_setting_layouts.h"

#include <string>

#include <nlohmann/json.hpp>

#include "client/rewards/collections_panel.h"
#include "client/rewards/rule_panel.h"
#include "client/rewards/setting_panel.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_layout.h"

namespace {

using engine::GameObject;
using engine::UILayoutContext;
using nlohmann::json;

// The panels find their parts by name when they wake; a layout gives only the words and
// sprites that differ from their defaults.
void ReadTitle(UIBase* p, const json& j) {
  p->titleStr = j.value("title", p->titleStr);
  p->backable = j.value("backable", p->backable);
}

}  // namespace

void CollectionsSettingLayouts::RegisterComponents() {
  using engine::UILayout;
  if (UILayout::IsRegistered("CollectionsPanel")) return;
  // Its title and back button are its own.
  UILayout::RegisterComponent("CollectionsPanel", [](GameObject* go, const json&, UILayoutContext&) {
    return go->AddComponent<CollectionsPanel>();
  });
  UILayout::RegisterComponent("SettingPanel", [](GameObject* go, const json& j, UILayoutContext&) {
    auto* p = go->AddComponent<SettingPanel>();
    ReadTitle(p, j);
    p->btnSelected = j.value("btnSelected", p->btnSelected);
    p->btnUnselected = j.value("btnUnselected", p->btnUnselected);
    p->btnIconSelected = j.value("btnIconSelected", p->btnIconSelected);
    p->btnIconUnselected = j.value("btnIconUnselected", p->btnIconUnselected);
    return p;
  });
  if (!UILayout::IsRegistered("RulePanel")) {
    UILayout::RegisterComponent("RulePanel", [](GameObject* go, const json&, UILayoutContext&) {
      return go->AddComponent<RulePanel>();
    });
  }
}
