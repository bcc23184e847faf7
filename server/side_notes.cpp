/*
 * Turns differences between two snapshots of a player into notifications. TakeSideRecords copies
 * the box and the four task counts, once before a call and once after it. NoteSideChanges compares
 * the pair and appends a JSON note per difference, leaving out what the path's own answer carries.
 */
#include "server/side_notes.h"

#include <memory>

#include "client/net/wire/json_interface.h"

namespace server {

namespace {

// The task names of the "task_update" note, by order.
constexpr const char* kTaskNames[] = {"sign", "ad", "ingot", "spin"};

void Note(std::vector<wire::Ptr<NotificationBean>>& notes, const char* name, std::string value) {
  auto note = std::make_shared<NotificationBean>();
  note->name = name;
  note->value = std::move(value);
  notes.push_back(std::move(note));
}

}  // namespace

SideRecords TakeSideRecords(const RecordBuilder& records, const GameRules& rules, const PlayerState& state) {
  SideRecords side;
  side.box = records.MakeChipsBox(state);
  for (std::int32_t order = 1; order <= 4; ++order) side.tasks[static_cast<std::size_t>(order - 1)] = rules.TaskValue(state, order);
  return side;
}

void NoteSideChanges(std::string_view path, const SideRecords& before, const SideRecords& after,
                     std::vector<wire::Ptr<NotificationBean>>& notes) {
  // Compared as fields, not as text: every request takes both, and only a change is written out.
  const auto same = [](const ChipsBoxInfo& a, const ChipsBoxInfo& b) {
    // Only these four fields decide whether a note is sent; a change in another field alone goes
    // unreported.
    return a.chips == b.chips && a.key_count == b.key_count && a.chance == b.chance && a.next_reward == b.next_reward;
  };
  if (!path.starts_with("api/chips_box/") && !same(*before.box, *after.box)) {
    Note(notes, "chips_box", JsonInterface::ToString(*after.box));
  }
  // This return follows the box check, so a task call can still report a changed box.
  if (path.starts_with("api/task/")) return;
  for (std::size_t i = 0; i < after.tasks.size(); ++i) {
    if (before.tasks[i] == after.tasks[i]) continue;
    TaskItemInfo item;
    item.name = kTaskNames[i];
    item.amount = after.tasks[i];
    Note(notes, "task_update", JsonInterface::ToString(item));
  }
}

}  // namespace server
