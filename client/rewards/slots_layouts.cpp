/*
 * Teaches the layout loader to make the slot machine's components from JSON. The factories for the
 * machine and the panels work in two steps: they add the component and read its plain values at
 * once, then defer the references to other objects, because a path can be resolved only after the
 * object it names has been built. AddPanels registers the factories first, since the layouts it
 * builds next depend on them.
 */
#include "client/rewards/slots_layouts.h"

#include <string>

#include <nlohmann/json.hpp>

#include "client/rewards/mine_slots_controller.h"
#include "client/rewards/reward_layout_binding.h"
#include "client/rewards/slots_item.h"
#include "client/rewards/slots_list_panel.h"
#include "client/rewards/slots_panel.h"
#include "client/rewards/slots_reward_panel.h"
#include "client/ui/ui_manager.h"
#include "client/ui/layout_panels.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"

namespace {

using engine::GameObject;
using engine::UILayoutContext;
using nlohmann::json;

// The object named by the path under `key`, or null when the key is absent or names nothing.
GameObject* Named(const UILayoutContext& ctx, GameObject* from, const json& j, const char* key) {
  // A value that is not a string counts as absent, so it gives null instead of a json exception.
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? ctx.Find(from, it->get<std::string>()) : nullptr;
}

// Resolves one reference of a component: the object itself when T is GameObject, otherwise the T
// attached to it. A missing object or component gives an empty Ref, which the owner has to test
// before use.
template <class T>
engine::Ref<T> Part(const UILayoutContext& ctx, GameObject* from, const json& j, const char* key) {
  GameObject* go = Named(ctx, from, j, key);
  if constexpr (std::is_same_v<T, GameObject>) {
    return engine::Ref<T>(go);
  } else {
    return engine::Ref<T>(go ? go->GetComponent<T>() : nullptr);
  }
}

// The panel's own settings, and its animated part once the tree exists.
template <class P>
P* AddPanel(GameObject* go, const json& j, UILayoutContext& ctx) {
  auto* p = go->AddComponent<P>();
  reward_layout::ReadPanel(p, go, j, ctx);
  return p;
}

void ReadMachine(MineSlotsController* m, const json& j) {
  // Each size falls back to the value the component already holds, so a layout needs to name only
  // what differs from the defaults.
  m->itemWidth = j.value("itemWidth", m->itemWidth);
  m->itemHeigth = j.value("itemHeigth", m->itemHeigth);
  m->itemSpac = j.value("itemSpac", m->itemSpac);
  if (auto list = j.find("slotsConfigs"); list != j.end() && list->is_array()) {
    // The atlas is loaded before the loop because each entry looks up its sprite there. The
    // entries keep their order, and their position becomes the symbol's id: the third one gets id
    // 2.
    engine::SpriteAtlas::LoadDefault();
    for (const json& s : *list) {
      SlotsRewardSpriteConfig symbol;
      symbol.config.rewardType = s.value("rewardType", 0);
      symbol.config.rewardAmount = s.value("rewardAmount", 0.0f);
      symbol.sprite = engine::SpriteAtlas::Get(s.value("sprite", std::string()));
      m->slotsConfigs.push_back(std::move(symbol));
    }
  }
}

}  // namespace

void SlotsLayouts::RegisterComponents() {
  using engine::UILayout;
  // One name stands for the whole set: SlotsPanel is registered together with the others, so
  // finding it means there is nothing left to do.
  if (UILayout::IsRegistered("SlotsPanel")) return;
  UILayout::RegisterComponent("SlotsItem", [](GameObject* go, const json&, UILayoutContext&) {
    return go->AddComponent<SlotsItem>();
  });
  UILayout::RegisterComponent("MineSlotsController", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* m = go->AddComponent<MineSlotsController>();
    ReadMachine(m, j);
    engine::Ref<MineSlotsController> ref(m);
    // The lambda copies j but holds ctx by reference, so the context has to live until the
    // deferred work has run. The Ref is tested first because the component, and go with it, may
    // have been destroyed by then.
    ctx.Defer([ref, go, j, &ctx] {
      if (!ref) return;
      ref->item = Part<GameObject>(ctx, go, j, "item");
      if (auto reels = j.find("slots"); reels != j.end() && reels->is_array()) {
        for (const json& path : *reels) {
          if (!path.is_string()) continue;
          // A path that finds nothing leaves no gap in slots: three paths with one miss give two
          // reels, and those after the miss move up an index.
          if (GameObject* reel = ctx.Find(go, path.get<std::string>())) ref->slots.emplace_back(reel);
        }
      }
    });
    return m;
  });
  UILayout::RegisterComponent("SlotsPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = AddPanel<SlotsPanel>(go, j, ctx);
    if (auto list = j.find("confettiPos"); list != j.end() && list->is_array()) {
      for (const json& at : *list) {
        // Only two-element arrays become positions; entries of another shape are dropped and the
        // rest keep their order.
        if (at.is_array() && at.size() == 2) p->confettiPos.emplace_back(at[0].get<float>(), at[1].get<float>());
      }
    }
    engine::Ref<SlotsPanel> ref(p);
    ctx.Defer([ref, go, j, &ctx] {
      if (!ref) return;
      ref->tryAgain = Part<engine::Button>(ctx, go, j, "tryAgain");
      ref->noThanks = Part<engine::Button>(ctx, go, j, "noThanks");
      ref->ruleButton = Part<engine::Button>(ctx, go, j, "ruleButton");
      ref->slotsController = Part<MineSlotsController>(ctx, go, j, "slotsController");
      ref->magicSlots = Part<GameObject>(ctx, go, j, "magicSlots");
      ref->confettiSlots = Part<GameObject>(ctx, go, j, "confettiSlots");
    });
    return p;
  });
  UILayout::RegisterComponent("SlotsRewardPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = AddPanel<SlotsRewardPanel>(go, j, ctx);
    engine::Ref<SlotsRewardPanel> ref(p);
    ctx.Defer([ref, go, j, &ctx] {
      if (!ref) return;
      ref->dollarReward = Part<engine::Text>(ctx, go, j, "dollarReward");
      ref->chipsReward = Part<engine::Text>(ctx, go, j, "chipsReward");
      ref->confetti = Part<GameObject>(ctx, go, j, "confetti");
    });
    return p;
  });
  UILayout::RegisterComponent("SlotsListPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = AddPanel<SlotsListPanel>(go, j, ctx);
    if (auto rows = j.find("data"); rows != j.end() && rows->is_array()) {
      for (const json& row : *rows) {
        // The braces fill SlotsListData by position, so sprite, desc and probability have to stay
        // in the struct's order. An absent key gives an empty string.
        p->data.push_back({row.value("sprite", std::string()), row.value("desc", std::string()),
                           row.value("probability", std::string())});
      }
    }
    engine::Ref<SlotsListPanel> ref(p);
    ctx.Defer([ref, go, j, &ctx] {
      if (!ref) return;
      ref->item = Part<GameObject>(ctx, go, j, "item");
      ref->list = Part<engine::RectTransform>(ctx, go, j, "list");
      ref->closeButton = Part<engine::Button>(ctx, go, j, "closeButton");
    });
    return p;
  });
}

void SlotsLayouts::AddPanels(engine::GameObject* canvas, UIManager* ui) {
  RegisterComponents();
  const LayoutPanel panels[] = {
      {"SlotsPanel", "slotsPanel"}, {"SlotsRewardPanel", "slotsRewardPanel"}, {"SlotsListPanel", "slotsListPanel"}};
  AddLayoutPanels(canvas->transform(), ui, panels);
}
