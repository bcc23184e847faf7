// The layout components of the withdrawal panel (both of its layouts), the dormant redeem
// panel, the streak check-in with its view, and the sign-in box.
#include <string>

#include "client/rewards/redeem_panel.h"
#include "client/rewards/reward_layout_binding.h"
#include "client/rewards/sign_behavious.h"
#include "client/rewards/sign_in_box_panel.h"
#include "client/rewards/sign_panel.h"
#include "client/rewards/wx_cash_panel.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace reward_layout {

// Registers a factory under each component name. A panel's factory adds the component to the
// object being built, lets ReadPanel take the settings panels have in common, then ties JSON keys
// to fields with Bind. The registered name and the keys are what the layout files refer to, so
// renaming one here means changing the layouts as well. The factories capture nothing, so no state
// passes from one built panel to the next.
void RegisterCashAndSignComponents() {
  using engine::UILayout;
  UILayout::RegisterComponent("WXCashPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    // Both withdrawal layouts go through this one factory, which is why it asks for the keys of
    // the old and the new layout alike.
    auto* p = go->AddComponent<WXCashPanel>();
    ReadPanel(p, go, j, ctx);
    // The old layout: the fixed tier buttons in screen order, the progress and the withdraw button.
    BindSlots(p, go, j, "items", ctx, &WXCashPanel::items);
    // The backgrounds are read straight from the JSON into the fields; unlike the Bind calls,
    // these need neither the object nor the context.
    ReadSprite(j, "bgNormal", p->bgNormal);
    ReadSprite(j, "bgSelect", p->bgSelect);
    ReadSprite(j, "bgDisable", p->bgDisable);
    Bind(p, go, j, "proObj", ctx, &WXCashPanel::proObj);
    Bind(p, go, j, "pro", ctx, &WXCashPanel::pro);
    Bind(p, go, j, "textPro", ctx, &WXCashPanel::textPro);
    Bind(p, go, j, "cashButton", ctx, &WXCashPanel::cashButton);
    Bind(p, go, j, "guide", ctx, &WXCashPanel::guide);
    // The new layout: the tier list and the row each tier is drawn in.
    Bind(p, go, j, "oldCash", ctx, &WXCashPanel::oldCash);
    Bind(p, go, j, "scrollView", ctx, &WXCashPanel::scrollView);
    Bind(p, go, j, "scrollContent", ctx, &WXCashPanel::scrollContent);
    Bind(p, go, j, "rowTemplate", ctx, &WXCashPanel::rowTemplate);
    Bind(p, go, j, "balanceParent", ctx, &WXCashPanel::balanceParent);
    Bind(p, go, j, "balance", ctx, &WXCashPanel::balance);
    Bind(p, go, j, "about", ctx, &WXCashPanel::about);
    Bind(p, go, j, "recordButton", ctx, &WXCashPanel::recordButton);
    Bind(p, go, j, "proButton", ctx, &WXCashPanel::proButton);
    Bind(p, go, j, "closeButton", ctx, &WXCashPanel::closeButton);
    return p;
  });
  UILayout::RegisterComponent("RedeemPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<RedeemPanel>();
    ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "chips", ctx, &RedeemPanel::chips);
    Bind(p, go, j, "money", ctx, &RedeemPanel::money);
    Bind(p, go, j, "cashButton", ctx, &RedeemPanel::cashButton);
    Bind(p, go, j, "redeemButton", ctx, &RedeemPanel::redeemButton);
    Bind(p, go, j, "closeButton", ctx, &RedeemPanel::closeButton);
    return p;
  });
  UILayout::RegisterComponent("SignPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<SignPanel>();
    ReadPanel(p, go, j, ctx);
    // Links the panel to its view, the component registered next. The link alone is not enough:
    // the view's Refresh, Claim, Close and Goto return at once until SetInterface has given it a
    // host.
    Bind(p, go, j, "behavious", ctx, &SignPanel::behavious);
    Bind(p, go, j, "closeButton", ctx, &SignPanel::closeButton);
    Bind(p, go, j, "goButton", ctx, &SignPanel::goButton);
    return p;
  });
  UILayout::RegisterComponent("SignBehavious", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    using CustomSignView::SignBehavious;
    // The view derives from Behaviour without UIBase, so it is a part inside a panel and ReadPanel
    // is not called for it.
    auto* b = go->AddComponent<SignBehavious>();
    // The milestone slots keep the layout's order: the first holds order "1".
    BindSlots(b, go, j, "rects", ctx, &SignBehavious::rects);
    Bind(b, go, j, "days", ctx, &SignBehavious::days);
    Bind(b, go, j, "surpuls", ctx, &SignBehavious::surpuls);
    return b;
  });
  UILayout::RegisterComponent("SignInBoxPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<SignInBoxPanel>();
    ReadPanel(p, go, j, ctx);
    // The closed and open pictures are not layout keys: they come with the SignInBoxReward handed
    // to OnShow.
    Bind(p, go, j, "box", ctx, &SignInBoxPanel::box);
    Bind(p, go, j, "tip", ctx, &SignInBoxPanel::tip);
    // Bound as a template. Flash instantiates a copy of it and leaves this object as it is.
    Bind(p, go, j, "lightEffect", ctx, &SignInBoxPanel::lightEffect);
    return p;
  });
}

}  // namespace reward_layout
