#include "client/ui/plog.h"

#include <spdlog/spdlog.h>

void PLog::Log(std::string_view message) {
  if (!debug) return;
  spdlog::info("{}", message);
}

void PLog::Log(const char* message) { Log(std::string_view(message ? message : "null")); }

void PLog::LogError(std::string_view message) { spdlog::error("{}", message); }

void PLog::LogError(const char* message) { LogError(std::string_view(message ? message : "null")); }
