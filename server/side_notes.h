#pragma once
// The piggy bank and the new-user task counts are records the client reads at login and then
// keeps up to date from notifications ("chips_box", "task_update"): a call that changes them
// as a side effect (a level report fills the box and gives tickets, a video or a spin counts
// toward a task) says so in its answer. A call whose own record carries them already (the
// piggy bank's paths, the task paths, the logins) sends no such note, since the client applies
// notes before the caller reads the answer and the caller may still need the record it held.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/net/wire/server_bean.h"
#include "server/record_builder.h"

namespace server {

struct SideRecords {
  std::shared_ptr<ChipsBoxInfo> box;     // the box as the client reads it
  std::array<std::int32_t, 4> tasks{};  // the count of each task, by order 1 to 4
};

SideRecords TakeSideRecords(const RecordBuilder& records, const GameRules& rules, const PlayerState& state);

// Appends a note for each record that changed between `before` and `after` (a login takes
// neither: its own record carries them).
void NoteSideChanges(std::string_view path, const SideRecords& before, const SideRecords& after,
                     std::vector<wire::Ptr<NotificationBean>>& notes);

}  // namespace server
