// InviteList: a long list of an invitation page on the engine's recycling table view. The row
// template ("Item") is a child of the scroll view's content; rows are copies of it that the
// table parks and hands back as they scroll, and `fill` draws a row for its index.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/object.h"

namespace engine {
class GameObject;
class TableView;
}  // namespace engine

namespace Com::Invite {

class InviteList {
 public:
  using Fill = std::function<void(engine::GameObject* row, int index)>;

  // `scroll` holds the ScrollRect; `templatePath` names the row below the scroll's content.
  void Attach(engine::GameObject* scroll, const std::string& templatePath, float rowHeight);
  // Shows `count` rows, each drawn by `fill`.
  void Show(int count, Fill fill);
  engine::TableView* table() const { return table_.Get(); }
  int count() const { return state_ ? state_->count : 0; }

 private:
  struct State {
    int count = 0;
    float rowHeight = 100;
    Fill fill;
    engine::Ref<engine::GameObject> row;
  };
  engine::Ref<engine::TableView> table_;
  std::shared_ptr<State> state_;
};

}  // namespace Com::Invite
