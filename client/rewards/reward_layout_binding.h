// How the reward panels' layout components bind their references: a panel field points at the
// object (or component) a path in the layout names, resolved once the whole tree exists.
// Shared by the reward layout registrations, which are split by feature.
#pragma once

#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "client/ui/ui_base.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layout.h"

namespace reward_layout {

using engine::GameObject;
using engine::UILayoutContext;
using nlohmann::json;

// Points a panel's reference at the object (or its component) named by the path in `key`,
// once the whole tree exists.
template <class P, class T>
void Bind(P* panel, GameObject* go, const json& j, const char* key, UILayoutContext& ctx, engine::Ref<T> P::*field) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return;
  const std::string path = it->get<std::string>();
  engine::Ref<P> ref(panel);
  ctx.Defer([ref, go, path, &ctx, field]() {
    GameObject* target = ctx.Find(go, path);
    if (!ref || target == nullptr) return;
    if constexpr (std::is_same_v<T, GameObject>) {
      (ref.Get()->*field) = engine::Ref<T>(target);
    } else if constexpr (std::is_same_v<T, engine::Transform>) {
      (ref.Get()->*field) = engine::Ref<T>(target->transform());
    } else {
      (ref.Get()->*field) = engine::Ref<T>(target->template GetComponent<T>());
    }
  });
}

inline void ReadSprite(const json& j, const char* key, std::string& out) { out = j.value(key, out); }

// Hands each object named by the array of paths in `key` to `put` with its index, once the
// whole tree exists; a path that names nothing is skipped.
template <class P, class Put>
void BindList(P* panel, GameObject* go, const json& j, const char* key, UILayoutContext& ctx, Put put) {
  auto list = j.find(key);
  if (list == j.end() || !list->is_array()) return;
  engine::Ref<P> ref(panel);
  for (size_t i = 0; i < list->size(); ++i) {
    if (!(*list)[i].is_string()) continue;
    const std::string path = (*list)[i].get<std::string>();
    ctx.Defer([ref, go, path, i, &ctx, put]() {
      if (GameObject* target = ctx.Find(go, path); ref && target) put(*ref.Get(), i, target);
    });
  }
}

// A list of references in the layout's order: the vector gets one slot per path, and a path
// that names nothing leaves its slot empty rather than shifting the others.
template <class P, class T>
void BindSlots(P* panel, GameObject* go, const json& j, const char* key, UILayoutContext& ctx,
               std::vector<engine::Ref<T>> P::*field) {
  if (auto list = j.find(key); list != j.end() && list->is_array()) (panel->*field).resize(list->size());
  BindList(panel, go, j, key, ctx, [field](P& p, size_t i, GameObject* target) {
    if constexpr (std::is_same_v<T, GameObject>) {
      (p.*field)[i] = engine::Ref<T>(target);
    } else {
      (p.*field)[i] = engine::Ref<T>(target->template GetComponent<T>());
    }
  });
}

template <class P>
void ReadPanel(P* p, GameObject* go, const json& j, UILayoutContext& ctx) {
  p->titleStr = j.value("title", std::string());
  p->backable = j.value("backable", false);
  Bind<UIBase, engine::RectTransform>(p, go, j, "aniRect", ctx, &UIBase::aniRect);
}

// The registrations of each feature's panels; RewardLayouts::RegisterComponents calls them all.
void RegisterCashAndSignComponents();
void RegisterPiggyAndTargetComponents();
void RegisterAdPanelComponents();

}  // namespace reward_layout
