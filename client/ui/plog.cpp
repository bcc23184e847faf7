/*
 * Forwards text to the engine log; the pointer overloads first swap null for a literal, because
 * building a string_view from null is undefined.
 */
#include "client/ui/plog.h"

#include "engine/core/log.h"

void PLog::Log(std::string_view message) {
  if (!debug) return;
  engine::Log::Write(engine::LogLevel::Info, message);
}

void PLog::Log(const char* message) { Log(std::string_view(message ? message : "null")); }

void PLog::LogError(std::string_view message) { engine::Log::Write(engine::LogLevel::Error, message); }

void PLog::LogError(const char* message) { LogError(std::string_view(message ? message : "null")); }
