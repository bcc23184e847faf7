// AnalyticsSdk: the analytics SDK stand-in behind the native "AppLog" class.
//
// Every event goes, with its time, into the event log (one JSON object per line:
// {"time":<unix ms>,"name":"..."}), so tests, bots and people can see what a session reported.
// The log is the data folder's "events.log" unless a path was set; with neither, events are
// only counted in memory.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {

class AnalyticsSdk {
 public:
  static constexpr const char* kLogFileName = "events.log";

  // The SDK's own start-up (the native part's initRangersAppLog).
  static void Start(bool enableLog);
  static bool started();
  static void OnEvent(const std::string& name);

  static void SetLogPath(std::string path);
  // Empty when events have nowhere to go.
  static std::string LogPath();
  // Events as read back from the log: (unix ms, name), oldest first.
  static std::vector<std::pair<long long, std::string>> ReadLog();
};

}  // namespace engine
