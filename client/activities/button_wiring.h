// Connecting a panel's buttons by their path in its layout.
#pragma once

#include <functional>
#include <string_view>
#include <type_traits>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"

namespace activities {

// Connects the button at `path` under `owner` to `action`; a layout without it is left as it is.
inline void WireButton(engine::Component* owner, std::string_view path, std::function<void()> action) {
  engine::Transform* t = owner->transform()->Find(path);
  auto* button = t ? t->gameObject()->GetComponent<engine::Button>() : nullptr;
  if (button != nullptr) button->onClick.AddListener(std::move(action));
}

// The same for a member of the owner, which may be gone by the time the button is pressed.
template <class P, class M>
  requires std::is_base_of_v<M, P>
void WireButton(P* owner, std::string_view path, void (M::*action)()) {
  engine::Ref<P> self(owner);
  WireButton(static_cast<engine::Component*>(owner), path, [self, action]() {
    if (P* p = self.Get()) (p->*action)();
  });
}

}  // namespace activities
