// CrashReporter: the crash-reporter SDK stand-in. Started with its app id, it catches what
// would end the process uncaught (std::terminate) and writes a report, with the user id set
// after each login, into the data folder's "crashes" folder before the process ends.
#pragma once

#include <string>

namespace engine {

class CrashReporter {
 public:
  // False (and nothing installed) for an app id that is not 10 lowercase hexadecimal digits.
  static bool Init(const std::string& appId, bool debugMode);
  static bool started();
  static void SetUserId(const std::string& userId);
  static std::string userId();
  // Writes a report now; returns its path, empty when there is no data folder.
  static std::string Report(const std::string& what);
};

}  // namespace engine
