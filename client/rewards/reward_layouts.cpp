/*
 * Registers the factories that turn layout JSON into reward panels and the top bar. A factory adds
 * its component to the object, reads plain values at once and queues the references named by path,
 * which are resolved after the whole tree exists; until then those fields keep their defaults.
 * RegisterComponents first runs the registrations split off by feature, then its own. A key
 * missing from the JSON leaves a bound reference untouched.
 */
#include "client/rewards/reward_layouts.h"

#include <string>

#include <nlohmann/json.hpp>

#include "client/game/topbar.h"
#include "client/rewards/cash_pro.h"
#include "client/rewards/cash_record.h"
#include "client/rewards/common_reward.h"
#include "client/rewards/completed_panel.h"
#include "client/rewards/red_packet_panel.h"
#include "client/rewards/red_packet_reward.h"
#include "client/rewards/reward_layout_binding.h"
#include "client/rewards/sign_in_panel.h"
#include "client/rewards/wheel.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"

namespace {

using engine::GameObject;
using engine::UILayoutContext;
using nlohmann::json;
using reward_layout::Bind;
using reward_layout::BindList;
using reward_layout::ReadPanel;
using reward_layout::ReadSprite;

// Builds RedPacketReward or a class derived from it with the same keys. The references are bound
// through the base pointer because Bind deduces one panel type from both the pointer and the
// member, and these members belong to RedPacketReward; passing a derived pointer would not
// compile.
template <class P>
P* RedPacketRewardFactory(GameObject* go, const json& j, UILayoutContext& ctx) {
  auto* p = go->AddComponent<P>();
  ReadPanel(p, go, j, ctx);
  RedPacketReward* r = p;
  Bind(r, go, j, "rect", ctx, &RedPacketReward::rect);
  Bind(r, go, j, "balance", ctx, &RedPacketReward::balance);
  Bind(r, go, j, "desc", ctx, &RedPacketReward::desc);
  Bind(r, go, j, "titleText", ctx, &RedPacketReward::titleText);
  Bind(r, go, j, "bg", ctx, &RedPacketReward::bg);
  Bind(r, go, j, "claimImg", ctx, &RedPacketReward::claimImg);
  Bind(r, go, j, "claimText", ctx, &RedPacketReward::claimText);
  Bind(r, go, j, "tips", ctx, &RedPacketReward::tips);
  Bind(r, go, j, "claimButton", ctx, &RedPacketReward::claimButton);
  // An absent key keeps the sprite name set in the class, for example button_gold for btnGolden.
  ReadSprite(j, "golden", r->golden);
  ReadSprite(j, "normal", r->normal);
  ReadSprite(j, "btnGolden", r->btnGolden);
  ReadSprite(j, "btnNormal", r->btnNormal);
  return p;
}

}  // namespace

void RewardLayouts::RegisterComponents() {
  using engine::UILayout;
  // CompletedPanel stands for the whole set: once it is registered, a repeated call returns before
  // registering anything twice.
  if (UILayout::IsRegistered("CompletedPanel")) return;
  reward_layout::RegisterCashAndSignComponents();
  reward_layout::RegisterPiggyAndTargetComponents();
  reward_layout::RegisterAdPanelComponents();
  UILayout::RegisterComponent("CompletedPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<CompletedPanel>();
    ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "content", ctx, &CompletedPanel::content);
    Bind(p, go, j, "confettiModel", ctx, &CompletedPanel::confettiModel);
    Bind(p, go, j, "btn", ctx, &CompletedPanel::btn);
    Bind(p, go, j, "okButton", ctx, &CompletedPanel::okButton);
    // Taken at once from the panel's own object, not by a deferred path, so the Image has to be on
    // that object before this component is created; otherwise the reference is empty.
    p->background = engine::Ref<engine::Image>(go->GetComponent<engine::Image>());
    // Targets are appended and the index is ignored, so an unresolved path leaves no gap: three
    // paths with the second missing give two entries.
    BindList(p, go, j, "listShow", ctx, [](CompletedPanel& panel, size_t, GameObject* target) {
      panel.listShow.emplace_back(target->transform());
    });
    return p;
  });
  UILayout::RegisterComponent("RedPacketPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<RedPacketPanel>();
    ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "bg", ctx, &RedPacketPanel::bg);
    Bind(p, go, j, "btn", ctx, &RedPacketPanel::btn);
    Bind(p, go, j, "titleText", ctx, &RedPacketPanel::titleText);
    Bind(p, go, j, "desc", ctx, &RedPacketPanel::desc);
    Bind(p, go, j, "outline", ctx, &RedPacketPanel::outline);
    Bind(p, go, j, "openButton", ctx, &RedPacketPanel::openButton);
    Bind(p, go, j, "closeButton", ctx, &RedPacketPanel::closeButton);
    // The class defaults for gold and normal are the same sprite, so a big packet gets a different
    // background only if the layout names one.
    ReadSprite(j, "gold", p->gold);
    ReadSprite(j, "normal", p->normal);
    ReadSprite(j, "btnGold", p->btnGold);
    ReadSprite(j, "btnNormal", p->btnNormal);
    return p;
  });
  UILayout::RegisterComponent("RedPacketReward", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    return RedPacketRewardFactory<RedPacketReward>(go, j, ctx);
  });
  // Takes the same keys as RedPacketReward; the type alone changes the ad placement and the lift.
  UILayout::RegisterComponent("LifeRedPacketPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    return RedPacketRewardFactory<LifeRedPacketPanel>(go, j, ctx);
  });
  // The top bar skips ReadPanel, so title, backable and aniRect are not read from its JSON;
  // noStack is set here as a fixed value.
  UILayout::RegisterComponent("Topbar", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<Topbar>();
    p->noStack = true;
    // The first pair fixes the element type of the list, so one loop can hold only fields of one
    // reference type. A new field of another type belongs in the loop for that type or in a Bind
    // call of its own.
    for (auto [key, field] : {std::pair{"hit", &Topbar::hit}, {"redeem", &Topbar::redeem},
                              {"moneyCanvas", &Topbar::moneyCanvas}, {"moneyTips", &Topbar::moneyTips},
                              {"cashTips", &Topbar::cashTips}, {"signIn", &Topbar::signIn},
                              {"collections", &Topbar::collections}, {"gainModel", &Topbar::gainModel},
                              {"scoreTip", &Topbar::scoreTip}, {"lifeObj", &Topbar::lifeObj},
                              {"lifeAdd", &Topbar::lifeAdd}, {"cutGuide", &Topbar::cutGuide},
                              {"handGuide", &Topbar::handGuide}, {"onlineSmall", &Topbar::onlineSmall},
                              {"smallTip", &Topbar::smallTip}, {"smallGray", &Topbar::smallGray}}) {
      Bind(p, go, j, key, ctx, field);
    }
    for (auto [key, field] : {std::pair{"hitText", &Topbar::hitText}, {"money", &Topbar::money},
                              {"chips", &Topbar::chips}, {"level", &Topbar::level}, {"tickets", &Topbar::tickets},
                              {"keys", &Topbar::keys}, {"scoreCount", &Topbar::scoreCount}, {"life", &Topbar::life},
                              {"lifeTime", &Topbar::lifeTime}, {"cutText", &Topbar::cutText},
                              {"smallTime", &Topbar::smallTime}}) {
      Bind(p, go, j, key, ctx, field);
    }
    Bind(p, go, j, "scorePro", ctx, &Topbar::scorePro);
    Bind(p, go, j, "cutImage", ctx, &Topbar::cutImage);
    Bind(p, go, j, "bubblePacket", ctx, &Topbar::bubblePacket);
    Bind(p, go, j, "scoreParent", ctx, &Topbar::scoreParent);
    ReadSprite(j, "cutNormal", p->cutNormal);
    ReadSprite(j, "cutSelect", p->cutSelect);
    // Each entry ties a panel name to the button found at a path. Both strings are copied because
    // the lookup runs later, and an entry whose object or Button component is missing is dropped.
    // A missing key reads as an empty string.
    if (auto list = j.find("entries"); list != j.end() && list->is_array()) {
      engine::Ref<Topbar> ref(p);
      for (const auto& entry : *list) {
        const std::string field = entry.value("panel", std::string());
        const std::string path = entry.value("button", std::string());
        // ctx is captured by reference, so it has to outlive the deferred work.
        ctx.Defer([ref, go, field, path, &ctx]() {
          GameObject* target = ctx.Find(go, path);
          auto* button = target ? target->GetComponent<engine::Button>() : nullptr;
          if (ref && button) ref->entries.emplace_back(field, engine::Ref<engine::Button>(button));
        });
      }
    }
    return p;
  });
  UILayout::RegisterComponent("CommonReward", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<CommonReward>();
    ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "rect", ctx, &CommonReward::rect);
    Bind(p, go, j, "balance", ctx, &CommonReward::balance);
    Bind(p, go, j, "desc", ctx, &CommonReward::desc);
    Bind(p, go, j, "multi", ctx, &CommonReward::multi);
    Bind(p, go, j, "closeButton", ctx, &CommonReward::closeButton);
    return p;
  });
  UILayout::RegisterComponent("Wheel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<Wheel>();
    ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "wheel", ctx, &Wheel::wheel);
    Bind(p, go, j, "surplus", ctx, &Wheel::surplus);
    Bind(p, go, j, "spinButton", ctx, &Wheel::spinButton);
    Bind(p, go, j, "closeButton", ctx, &Wheel::closeButton);
    Bind(p, go, j, "signButton", ctx, &Wheel::signButton);
    return p;
  });
  UILayout::RegisterComponent("SignInPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<SignInPanel>();
    ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "claim", ctx, &SignInPanel::claim);
    Bind(p, go, j, "closeButton", ctx, &SignInPanel::closeButton);
    Bind(p, go, j, "desc", ctx, &SignInPanel::desc);
    ReadSprite(j, "normalBg", p->normalBg);
    ReadSprite(j, "claimedBg", p->claimedBg);
    // The slots keep the layout's order: the first is the week's first day.
    if (auto list = j.find("days"); list != j.end() && list->is_array()) p->days.resize(list->size());
    // days already has its full size when these deferred writes run, so the index is valid and a
    // missing path leaves an empty slot: with the third unresolved, days[2] stays empty and
    // days[3] is still the fourth day.
    BindList(p, go, j, "days", ctx, [](SignInPanel& panel, size_t i, GameObject* target) {
      panel.days[i] = engine::Ref<GameObject>(target);
    });
    return p;
  });
  // CashPro takes only the common panel keys here.
  UILayout::RegisterComponent("CashPro", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<CashPro>();
    ReadPanel(p, go, j, ctx);
    return p;
  });
  UILayout::RegisterComponent("CashRecord", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<CashRecord>();
    ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "content", ctx, &CashRecord::content);
    Bind(p, go, j, "item", ctx, &CashRecord::item);
    return p;
  });
}
