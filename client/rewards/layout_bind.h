// How the reward panels' layout factories point a panel's references at the objects its
// layout names: each path is resolved once the whole tree exists.
#pragma once

#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "client/ui/ui_base.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layout.h"

namespace layout_bind {

// Points a panel's reference at the object (or its component) named by the path in `key`,
// once the whole tree exists.
template <class P, class T>
void Bind(P* panel, engine::GameObject* go, const nlohmann::json& j, const char* key, engine::UILayoutContext& ctx,
          engine::Ref<T> P::*field) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return;
  const std::string path = it->get<std::string>();
  engine::Ref<P> ref(panel);
  ctx.Defer([ref, go, path, &ctx, field]() {
    engine::GameObject* target = ctx.Find(go, path);
    if (!ref || target == nullptr) return;
    if constexpr (std::is_same_v<T, engine::GameObject>) {
      (ref.Get()->*field) = engine::Ref<T>(target);
    } else if constexpr (std::is_same_v<T, engine::Transform>) {
      (ref.Get()->*field) = engine::Ref<T>(target->transform());
    } else {
      (ref.Get()->*field) = engine::Ref<T>(target->template GetComponent<T>());
    }
  });
}

inline void ReadSprite(const nlohmann::json& j, const char* key, std::string& out) { out = j.value(key, out); }

// Hands each object named by the array of paths in `key` to `put` with its index, once the
// whole tree exists; a path that names nothing is skipped.
template <class P, class Put>
void BindList(P* panel, engine::GameObject* go, const nlohmann::json& j, const char* key, engine::UILayoutContext& ctx,
              Put put) {
  auto list = j.find(key);
  if (list == j.end() || !list->is_array()) return;
  engine::Ref<P> ref(panel);
  for (size_t i = 0; i < list->size(); ++i) {
    if (!(*list)[i].is_string()) continue;
    const std::string path = (*list)[i].get<std::string>();
    ctx.Defer([ref, go, path, i, &ctx, put]() {
      if (engine::GameObject* target = ctx.Find(go, path); ref && target) put(*ref.Get(), i, target);
    });
  }
}

// A list of objects in the layout's order; an entry whose path names nothing stays empty.
template <class P>
void BindObjects(P* panel, engine::GameObject* go, const nlohmann::json& j, const char* key, engine::UILayoutContext& ctx,
                 std::vector<engine::Ref<engine::GameObject>> P::*field) {
  if (auto list = j.find(key); list != j.end() && list->is_array()) (panel->*field).resize(list->size());
  BindList(panel, go, j, key, ctx, [field](P& p, size_t i, engine::GameObject* target) {
    (p.*field)[i] = engine::Ref<engine::GameObject>(target);
  });
}

// A list of sprite names, kept as the layout gives them.
inline void ReadSprites(const nlohmann::json& j, const char* key, std::vector<std::string>& out) {
  auto list = j.find(key);
  if (list == j.end() || !list->is_array()) return;
  out.clear();
  for (const auto& s : *list) out.push_back(s.is_string() ? s.get<std::string>() : std::string());
}

template <class P>
void ReadPanel(P* p, engine::GameObject* go, const nlohmann::json& j, engine::UILayoutContext& ctx) {
  p->titleStr = j.value("title", std::string());
  p->backable = j.value("backable", false);
  Bind<UIBase, engine::RectTransform>(p, go, j, "aniRect", ctx, &UIBase::aniRect);
}

}  // namespace layout_bind
