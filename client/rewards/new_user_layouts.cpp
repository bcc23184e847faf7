/*
 * Teaches the layout loader to build the NewUser and GuidePanel components from JSON. Each factory
 * adds the component to the object, reads the settings common to reward panels, then ties the
 * fields to layout keys of the same name.
 */
#include "client/rewards/new_user_layouts.h"

#include "client/rewards/guide_panel.h"
#include "client/rewards/reward_layout_binding.h"
#include "client/rewards/new_user.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

using engine::GameObject;
using engine::UILayoutContext;
using reward_layout::Bind;
using nlohmann::json;

namespace {

// A list of sprite names, kept as the layout gives them.
void ReadSprites(const json& j, const char* key, std::vector<std::string>& out) {
  // A missing or non-array key leaves `out` untouched. Entries that aren't strings become empty
  // ones instead of being dropped, because NewUser picks pictures by position and a gap would
  // shift those after it.
  auto list = j.find(key);
  if (list == j.end() || !list->is_array()) return;
  out.clear();
  for (const auto& s : *list) out.push_back(s.is_string() ? s.get<std::string>() : std::string());
}

}  // namespace

void NewUserLayouts::RegisterComponents() {
  using engine::UILayout;
  // This one name stands for both components, so the two registrations must stay together in this
  // call.
  if (UILayout::IsRegistered("NewUser")) return;
  UILayout::RegisterComponent("NewUser", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<NewUser>();
    reward_layout::ReadPanel(p, go, j, ctx);
    // These five share one member type, which the braced list requires; fields of other types are
    // bound one by one.
    for (auto [key, field] : {std::pair{"t50", &NewUser::t50}, {"d50", &NewUser::d50}, {"t100", &NewUser::t100},
                              {"d100", &NewUser::d100}, {"balance", &NewUser::balance}}) {
      Bind(p, go, j, key, ctx, field);
    }
    Bind(p, go, j, "c50", ctx, &NewUser::c50);
    Bind(p, go, j, "c100", ctx, &NewUser::c100);
    Bind(p, go, j, "b50", ctx, &NewUser::b50);
    Bind(p, go, j, "b100", ctx, &NewUser::b100);
    Bind(p, go, j, "g50", ctx, &NewUser::g50);
    Bind(p, go, j, "g100", ctx, &NewUser::g100);
    Bind(p, go, j, "closeButton", ctx, &NewUser::closeButton);
    // Order matters in both lists: a tab's position is its 0-based day, and a row's position plus
    // one is its task order.
    reward_layout::BindSlots(p, go, j, "days", ctx, &NewUser::days);
    reward_layout::BindSlots(p, go, j, "items", ctx, &NewUser::items);
    ReadSprites(j, "btnStates", p->btnStates);
    ReadSprites(j, "sprites", p->sprites);
    ReadSprites(j, "icons", p->icons);
    return p;
  });
  UILayout::RegisterComponent("GuidePanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<GuidePanel>();
    reward_layout::ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "guide", ctx, &GuidePanel::guide);
    Bind(p, go, j, "handle", ctx, &GuidePanel::handle);
    Bind(p, go, j, "hand", ctx, &GuidePanel::hand);
    Bind(p, go, j, "guide1", ctx, &GuidePanel::guide1);
    Bind(p, go, j, "guide2", ctx, &GuidePanel::guide2);
    Bind(p, go, j, "hand1", ctx, &GuidePanel::hand1);
    Bind(p, go, j, "cashButton", ctx, &GuidePanel::cashButton);
    return p;
  });
}
