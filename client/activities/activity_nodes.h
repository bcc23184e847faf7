// Finding a panel's parts by their path under the panel's object, as references that read as
// gone once the part is destroyed.
#pragma once

#include <string_view>

#include "client/rewards/panel_nodes.h"
#include "engine/core/object.h"

namespace activity_nodes {

inline engine::Ref<engine::GameObject> FindObject(engine::GameObject* root, std::string_view path) {
  return engine::Ref<engine::GameObject>(panel_nodes::ChildObject(root, path));
}

template <class T>
engine::Ref<T> Find(engine::GameObject* root, std::string_view path) {
  return engine::Ref<T>(panel_nodes::Child<T>(root, path));
}

}  // namespace activity_nodes
