/*
 * Filters log lines by level, prints them through spdlog and passes them to registered listeners.
 * Everything shares one heap-allocated state made on first use: the level and console switch are
 * atomics, so checking them takes no lock, while the mutex guards the listener list and the id
 * counter. LogCapture is itself a listener, registered by its constructor and removed by its
 * destructor, that appends each line to its own vector.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, Log::Listener>> listeners;
  int nextId = 1;
  std::atomic<int> level{static_cast<int>(LogLevel::Info)};
  std::atomic<bool> console{true};
  std::shared_ptr<spdlog::logger> logger = spdlog::stderr_color_mt("lunaveo");
};

// Never destroyed: code running during static teardown (worker threads, the default
// engine) may still log.
LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Off: break;
  }
  // Reached for Off, and for a value outside the enum.
  return spdlog::level::off;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
  LogState& state = State();
  if (!Enabled(level)) return;
  if (state.console.load(std::memory_order_relaxed)) {
    // An spdlog logger starts at info and would drop Debug lines itself; opening it fully leaves
    // Enabled as the one filter.
    state.logger->set_level(spdlog::level::trace);
    // The message goes in as an argument, so braces inside it are printed as they are.
    state.logger->log(ToSpd(level), "{}", message);
  }
  // Copy under the lock so a listener may log or unregister without deadlocking.
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(state.mutex);
    for (auto& entry : state.listeners) listeners.push_back(entry.second);
  }
  for (auto& listener : listeners) listener(level, message);
}

void Log::SetLevel(LogLevel level) { State().level.store(static_cast<int>(level)); }

LogLevel Log::level() { return static_cast<LogLevel>(State().level.load()); }

bool Log::Enabled(LogLevel level) {
  // With the level at Warning (2), Error (3) passes and Info (1) does not. Off (4) would pass
  // every threshold by number, so it is rejected first.
  return level != LogLevel::Off && static_cast<int>(level) >= State().level.load(std::memory_order_relaxed);
}

void Log::SetConsoleEnabled(bool enabled) { State().console.store(enabled); }

int Log::AddListener(Listener listener) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // Ids count up from 1, and removing a listener does not free its id for the next one.
  int id = state.nextId++;
  state.listeners.emplace_back(id, std::move(listener));
  return id;
}

void Log::RemoveListener(int id) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  std::erase_if(state.listeners, [id](const auto& entry) { return entry.first == id; });
}

LogCapture::LogCapture()
    : id_(Log::AddListener([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
      })) {}

LogCapture::~LogCapture() { Log::RemoveListener(id_); }

bool LogCapture::Contains(std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const Line& line) { return line.text.find(fragment) != std::string::npos; });
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& line) {
    // Both tests must hold for the same line; an empty fragment matches any text.
    return line.level == level && line.text.find(fragment) != std::string::npos;
  });
}

}  // namespace engine
