/*
 * Ties the component names used in the activity layouts to their C++ classes and creates the
 * panels under the game canvas. BuildPanels registers the names first, because the layouts can
 * only be built once their component types are known, then adds the panels and gives the UI
 * manager a way to fetch the blind box record.
 */
#include "client/activities/activity_layouts.h"

#include <any>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "client/activities/blind_box_panel.h"
#include "client/activities/blind_box_reward_panel.h"
#include "client/activities/seckill_behaviour.h"
#include "client/activities/seckill_panel.h"
#include "client/player/local_player.h"
#include "client/rewards/reward_layout_binding.h"
#include "client/ui/ui_manager.h"
#include "client/ui/layout_panels.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layout.h"

namespace {

using engine::GameObject;
using engine::UILayoutContext;
using nlohmann::json;

template <class P>
void RegisterPanel(const char* type) {
  engine::UILayout::RegisterComponent(type, [](GameObject* go, const json& j, UILayoutContext& ctx) {
    // The component is added first so that ReadPanel has an object to fill from the layout's JSON.
    auto* p = go->AddComponent<P>();
    reward_layout::ReadPanel(p, go, j, ctx);
    return p;
  });
}

}  // namespace

void ActivityLayouts::RegisterComponents() {
  using engine::UILayout;
  // One name stands for the whole group, since all five are registered together below.
  if (UILayout::IsRegistered("BlindBoxPanel")) return;
  RegisterPanel<BlinkBox::BlindBoxPanel>("BlindBoxPanel");
  RegisterPanel<BlinkBox::BlindBoxRewardPanel>("BlindBoxRewardPanel");
  RegisterPanel<BlinkBox::BlindBoxRulePanel>("BlindBoxRulePanel");
  RegisterPanel<CustomSeckill::SeckillPanel>("SeckillPanel");
  UILayout::RegisterComponent("SeckillBehaviour", [](GameObject* go, const json&, UILayoutContext&) {
    return go->AddComponent<CustomSeckill::SeckillBehaviour>();
  });
}

void ActivityLayouts::BuildPanels(GameObject* canvas, UIManager* ui) {
  RegisterComponents();
  const LayoutPanel panels[] = {
      {"BlindBoxPanel", "blindboxPanel"},
      {"BlindBoxRewardPanel", "blindboxRewardPanel"},
      {"BlindBoxRulePanel", "blindboxRulePanel"},
      {"SeckillPanel", "seckillPanel"},
  };
  AddLayoutPanels(canvas->transform(), ui, panels);
  // Runs when called, so it returns the player's record of that moment, not the one from build
  // time.
  ui->blindBoxData = [] { return std::any(LocalPlayer::GetBlindBox()); };
}
