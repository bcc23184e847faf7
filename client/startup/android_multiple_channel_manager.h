// AndroidMultipleChannelManager: the distribution channel, the package's "APP_CHANNEL"
// meta-data. The splash sends it as the install source of every login.
#pragma once

#include <optional>
#include <string>

class AndroidMultipleChannelManager {
 public:
  static constexpr const char* kChannelKey = "APP_CHANNEL";
  // From the activity's application info, else the package manager's; none on any failure.
  static std::optional<std::string> GetChannelName();
};
