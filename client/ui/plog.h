// PLog: the client's debug log switch. Routine lines go out only while `debug` is on; errors
// always do. Both end up in the engine log.
#pragma once

#include <string>
#include <string_view>

class PLog {
 public:
  // Off unless a build or a developer switches it on.
  static inline bool debug = false;

  static void Log(std::string_view message);
  // A null text logs as "null", like any absent message.
  static void Log(const char* message);
  static void LogError(std::string_view message);
  static void LogError(const char* message);
};
