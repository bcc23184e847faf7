// The analytics stand-in: every tracked event goes, with its time, into the data folder's
// event log (one JSON object per line: {"time":<unix ms>,"name":"..."}), so tests, bots and
// people can see what a session reported.
#pragma once

#include <functional>
#include <string>
#include <vector>

class RangerAppLogSdk {
 public:
  static constexpr const char* kLogFileName = "events.log";

  static void Init();
  static void TrackEvent(const std::string& name);

  // Where the log goes; defaults to the data folder of the deployment settings.
  static void SetLogPath(std::string path);
  static std::string LogPath();
  // Events as read back from the log: (unix ms, name), oldest first.
  static std::vector<std::pair<long long, std::string>> ReadLog();
};
