// Small helpers the reward panels use to reach the named children of their layouts that their
// rows and slots are drawn through.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/text.h"

namespace panel_nodes {

inline engine::GameObject* ChildObject(engine::GameObject* go, std::string_view path) {
  if (go == nullptr) return nullptr;
  engine::Transform* t = go->transform()->Find(path);
  return t ? t->gameObject() : nullptr;
}

template <class T>
T* Child(engine::GameObject* go, std::string_view path) {
  engine::GameObject* c = ChildObject(go, path);
  return c ? c->GetComponent<T>() : nullptr;
}

// Sets the text of a named child; a layout without that child simply shows nothing there.
inline void SetChildText(engine::GameObject* go, std::string_view path, const std::string& text) {
  if (auto* t = Child<engine::Text>(go, path)) t->SetText(text);
}

inline void SetChildActive(engine::GameObject* go, std::string_view path, bool active) {
  if (engine::GameObject* c = ChildObject(go, path)) c->SetActive(active);
}

}  // namespace panel_nodes
