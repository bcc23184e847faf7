// RangerAppLogSdk: the analytics SDK's start-up and event call.
//
// Init settles the phone-state permission first, since the device-risk SDKs read the phone's
// identity: granted, they start at once; otherwise the permission is requested, and whatever
// the player answers, the analytics SDK and then the device-risk SDKs start.
// Events go through the native AppLog class into the data folder's event log (one JSON
// object per line: {"time":<unix ms>,"name":"..."}).
#pragma once

#include <string>
#include <utility>
#include <vector>

class RangerAppLogSdk {
 public:
  static constexpr const char* kLogFileName = "events.log";
  static constexpr const char* kPhoneState = "android.permission.READ_PHONE_STATE";

  static void Init();
  static void TrackEvent(const std::string& name);

  // Where the log goes; defaults to the data folder.
  static void SetLogPath(std::string path);
  static std::string LogPath();
  // Events as read back from the log: (unix ms, name), oldest first.
  static std::vector<std::pair<long long, std::string>> ReadLog();
};
