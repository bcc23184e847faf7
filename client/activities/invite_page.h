// Small helpers the invitation pages share: reaching named children by path, binding their
// buttons, the money texts, and the controller on the pages' parent.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "client/activities/invite_controller.h"
#include "client/activities/ui_tool.h"
#include "client/rewards/panel_nodes.h"
#include "client/util/format_utils.h"
#include "client/util/number_format.h"
#include "engine/core/game_object.h"

namespace Com::Invite::page {

// The reward panels' path helpers under the short names the pages use.
inline engine::GameObject* Find(engine::GameObject* from, std::string_view path) {
  return panel_nodes::ChildObject(from, path);
}

template <class T>
T* Get(engine::GameObject* from, std::string_view path) {
  return panel_nodes::Child<T>(from, path);
}

inline void Click(engine::GameObject* from, std::string_view path, std::function<void()> action) {
  UITool::BindClick(Find(from, path), std::move(action));
}

inline void SetText(engine::GameObject* from, std::string_view path, const std::string& text) {
  panel_nodes::SetChildText(from, path, text);
}

inline void Show(engine::GameObject* from, std::string_view path, bool on) {
  panel_nodes::SetChildActive(from, path, on);
}

// Yuan as vouchers (x 10000), rounded, with thousands separators.
inline std::string Vouchers(float yuan) {
  return FormatUtils::FormatThousand(static_cast<int64_t>(std::llround(static_cast<double>(yuan) * 10000.0)));
}
// Yuan as vouchers, rounded, in plain digits.
inline std::string PlainVouchers(float yuan) {
  return std::to_string(std::llround(static_cast<double>(yuan) * 10000.0));
}
// "约" + yuan with three decimals + "元".
inline std::string AboutYuan(float yuan) { return "约" + NumberFormat::Fixed(static_cast<double>(yuan), 3) + "元"; }

// The controller of the page set: on the page's parent.
inline InviteController* ControllerOf(engine::GameObject* page) {
  engine::Transform* parent = page ? page->transform()->parent() : nullptr;
  return parent ? parent->gameObject()->GetComponent<InviteController>() : nullptr;
}

}  // namespace Com::Invite::page
