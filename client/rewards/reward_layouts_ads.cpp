// The layout components of the two panels that switch a play aid on for a video: auto-cut and
// the life refill.
#include "client/game/auto_cut.h"
#include "client/game/life_ad.h"
#include "client/rewards/reward_layout_binding.h"
#include "engine/ui/button.h"

namespace reward_layout {

void RegisterAdPanelComponents() {
  using engine::UILayout;
  UILayout::RegisterComponent("AutoCut", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<AutoCut>();
    ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "icon", ctx, &AutoCut::icon);
    Bind(p, go, j, "text", ctx, &AutoCut::text);
    Bind(p, go, j, "guide", ctx, &AutoCut::guide);
    Bind(p, go, j, "hand", ctx, &AutoCut::hand);
    Bind(p, go, j, "button", ctx, &AutoCut::button);
    Bind(p, go, j, "openButton", ctx, &AutoCut::openButton);
    Bind(p, go, j, "closeButton", ctx, &AutoCut::closeButton);
    return p;
  });
  UILayout::RegisterComponent("LifeAd", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<LifeAd>();
    ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "btn", ctx, &LifeAd::btn);
    Bind(p, go, j, "closeButton", ctx, &LifeAd::closeButton);
    return p;
  });
}

}  // namespace reward_layout
