/*
 * Builds the chat list's cells and ties each one to its named parts. Create picks a cell class by
 * identifier and lays out the child objects, and Display later looks those children up by the same
 * names. A name changed in one place must therefore change in the other.
 */
#include "client/activities/message_view.h"

#include "engine/core/object_ops.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace {

// Gives null when the child is missing as well as when it lacks the component.
template <class T>
T* Part(engine::Transform* cell, const char* name) {
  engine::Transform* t = cell->Find(name);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

// One function per cell class, all with the same signature, so that their addresses fit in a
// single table.
template <class V>
MessageView* Make(engine::GameObject* go) {
  return go->AddComponent<V>();
}

engine::GameObject* PartObject(const char* name, engine::GameObject* parent) {
  engine::GameObject* go = engine::GameObject::Create(name, parent);
  go->AddComponent<engine::RectTransform>();
  return go;
}

}  // namespace

MessageView* MessageView::Create(const std::string& identifier, engine::TableView& tableView) {
  using Factory = MessageView* (*)(engine::GameObject*);
  // These names must match both MessageTypeName and the class names, which the cells take as their
  // reuseIdentifier; a kind left out here gets no cell.
  static const std::pair<const char*, Factory> kKinds[] = {
      {"MineChatText", &Make<MineChatText>},         {"OtherChatText", &Make<OtherChatText>},
      {"MineChatImage", &Make<MineChatImage>},       {"OtherChatImage", &Make<OtherChatImage>},
      {"MineChatRedPacket", &Make<MineChatRedPacket>}, {"OtherChatRedPacket", &Make<OtherChatRedPacket>},
  };
  Factory factory = nullptr;
  for (const auto& [name, make] : kKinds)
    if (identifier == name) factory = make;
  // Checked before any object is made, so an unknown identifier leaves no empty cell under the
  // table.
  if (factory == nullptr) return nullptr;
  engine::ScrollRect* scroll = tableView.GetComponent<engine::ScrollRect>();
  // Cells go under the scroll content where there is one, otherwise directly under the table.
  engine::GameObject* parent = scroll && scroll->content() ? scroll->content()->gameObject() : tableView.gameObject();
  engine::GameObject* cell = PartObject(identifier.c_str(), parent);
  PartObject("HeaderImg", cell)->AddComponent<engine::Image>();
  PartObject("UserName", cell)->AddComponent<engine::Text>();
  MessageView* view = factory(cell);
  // HasImage is virtual, so this part can be decided only once the factory has made the view.
  if (view->HasImage()) PartObject("Image", cell)->AddComponent<engine::Image>();
  return view;
}

void MessageView::Display() {
  headerImg = engine::Ref<engine::Image>(Part<engine::Image>(transform(), "HeaderImg"));
  userName = engine::Ref<engine::Text>(Part<engine::Text>(transform(), "UserName"));
  if (HasImage()) image = engine::Ref<engine::Image>(Part<engine::Image>(transform(), "Image"));
}

// The base class goes first, then the parts found by Display are passed through the map, so that a
// copy does not keep pointing at the original's children.
void MessageView::OnCloned(const engine::CloneMap& map) {
  TableViewCell::OnCloned(map);
  map.Remap(headerImg);
  map.Remap(userName);
  map.Remap(image);
}
