// The headless run's visit to the activities: it opens the blind box, opens one box and its
// history, and, when the server runs the flash sale, registers for the next round and grabs
// a packet once that round has started. Each path is tallied when its answer brought a record.
#pragma once

#include <functional>
#include <string>

#include "client/app/explorer.h"

void ExploreActivities(const Explorer::Stepper& step, const std::function<void(const std::string& path)>& count);
