#include "client/ui/toast.h"

#include <spdlog/spdlog.h>

// Until the "Toast" layout can be loaded the message only reaches the log, which is what a
// missing toast resource amounts to.
void Toast::Message(const std::string& msg) { spdlog::info("toast: {}", msg); }
