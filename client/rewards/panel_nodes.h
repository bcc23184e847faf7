// Small helpers the cash-out, sign-in and wheel panels use to build their object trees and to
// reach the named children their rows and slots are drawn through.
#pragma once

#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace panel_nodes {

inline engine::GameObject* Node(const std::string& name, engine::GameObject* parent, glm::vec2 size = {0, 0}) {
  engine::GameObject* go = engine::GameObject::Create(name, parent);
  go->AddComponent<engine::RectTransform>()->SetSizeDelta(size);
  return go;
}

// A panel's root: inactive, stretched over its parent (the canvas), dimming the game behind it.
inline engine::GameObject* PanelRoot(const std::string& name, engine::GameObject* parent) {
  engine::GameObject* go = Node(name, parent);
  go->GetComponent<engine::RectTransform>()->SetAnchors({0, 0}, {1, 1});
  go->AddComponent<engine::Image>()->SetColor({0, 0, 0, 0.6f});
  go->SetActive(false);
  return go;
}

inline engine::Text* TextNode(const std::string& name, engine::GameObject* parent) {
  return Node(name, parent, {300, 60})->AddComponent<engine::Text>();
}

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
