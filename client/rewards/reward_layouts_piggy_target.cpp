// The layout components of the piggy bank, its lottery, the offline red packet and the final
// cash target with its rules sheet.
#include <string>

#include "client/rewards/final_target.h"
#include "client/rewards/lucky_bag.h"
#include "client/rewards/piggy.h"
#include "client/rewards/piggy_reward.h"
#include "client/rewards/reward_layout_binding.h"
#include "client/rewards/rule_panel.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace reward_layout {

// Registers the factories for these panels, each one adding its component, reading the common
// panel settings and then binding fields by JSON key. RulePanel comes last and is registered only
// if its name is still free, so this function can run before or after other code that registers
// the same sheet.
void RegisterPiggyAndTargetComponents() {
  using engine::UILayout;
  UILayout::RegisterComponent("Piggy", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<Piggy>();
    ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "balance", ctx, &Piggy::balance);
    Bind(p, go, j, "about", ctx, &Piggy::about);
    Bind(p, go, j, "parent", ctx, &Piggy::parent);
    Bind(p, go, j, "btnClaim", ctx, &Piggy::btnClaim);
    Bind(p, go, j, "btnClaimText", ctx, &Piggy::btnClaimText);
    Bind(p, go, j, "btnClaimLine", ctx, &Piggy::btnClaimLine);
    Bind(p, go, j, "closeButton", ctx, &Piggy::closeButton);
    return p;
  });
  UILayout::RegisterComponent("PiggyReward", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<PiggyReward>();
    ReadPanel(p, go, j, ctx);
    // The nine cells in the order the arrangement fills them, row by row.
    BindSlots(p, go, j, "items", ctx, &PiggyReward::items);
    // The sprite names are optional. When the key is missing or is not an array, the list the
    // component was created with stays; an empty array, on the other hand, empties it.
    if (auto list = j.find("sprites"); list != j.end() && list->is_array()) {
      // Clearing first makes the layout's list replace the existing names rather than extend them.
      p->sprites.clear();
      for (const auto& s : *list) {
        // Entries that are not strings are skipped without leaving a gap, so later names move
        // down: ["a", 5, "b"] gives "a" at index 0 and "b" at index 1.
        if (s.is_string()) p->sprites.push_back(s.get<std::string>());
      }
    }
    Bind(p, go, j, "surplus", ctx, &PiggyReward::surplus);
    Bind(p, go, j, "balance", ctx, &PiggyReward::balance);
    Bind(p, go, j, "pig", ctx, &PiggyReward::pig);
    Bind(p, go, j, "oneButton", ctx, &PiggyReward::oneButton);
    Bind(p, go, j, "twentyButton", ctx, &PiggyReward::twentyButton);
    Bind(p, go, j, "closeButton", ctx, &PiggyReward::closeButton);
    return p;
  });
  UILayout::RegisterComponent("LuckyBag", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<LuckyBag>();
    ReadPanel(p, go, j, ctx);
    // This factory looks for no closeButton key, so a layout that names one does not get it bound
    // here.
    Bind(p, go, j, "claimButton", ctx, &LuckyBag::claimButton);
    Bind(p, go, j, "doubleButton", ctx, &LuckyBag::doubleButton);
    return p;
  });
  UILayout::RegisterComponent("FinalTarget", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<FinalTarget>();
    ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "pro", ctx, &FinalTarget::pro);
    Bind(p, go, j, "proText", ctx, &FinalTarget::proText);
    // The rules sheet is part of the same layout; FinalTarget holds the link because the owner of
    // a RulePanel shows and hides it.
    Bind(p, go, j, "rule", ctx, &FinalTarget::rule);
    Bind(p, go, j, "closeButton", ctx, &FinalTarget::closeButton);
    Bind(p, go, j, "goButton", ctx, &FinalTarget::goButton);
    Bind(p, go, j, "cashButton", ctx, &FinalTarget::cashButton);
    Bind(p, go, j, "ruleButton", ctx, &FinalTarget::ruleButton);
    // The sheet's own close button is bound to FinalTarget, since the RulePanel factory binds no
    // buttons.
    Bind(p, go, j, "ruleCloseButton", ctx, &FinalTarget::ruleCloseButton);
    return p;
  });
  // Other panels' rules sheets may register the same sheet; one registration serves them all.
  if (!UILayout::IsRegistered("RulePanel")) {
    UILayout::RegisterComponent("RulePanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
      auto* p = go->AddComponent<RulePanel>();
      // The common panel settings are all the sheet reads; it has no fields of its own to bind.
      ReadPanel(p, go, j, ctx);
      return p;
    });
  }
}

}  // namespace reward_layout
