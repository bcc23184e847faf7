// One logger for the whole program (spdlog underneath). Routine lines go to Debug; what a
// developer must see goes to Warning or Error. Never pass a secret to it.
//
// Listeners let tests and tools see what was logged without scraping the console.
#pragma once

#include <fmt/core.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

class Log {
 public:
  using Listener = std::function<void(LogLevel, std::string_view)>;

  static void Write(LogLevel level, std::string_view message);

  template <class... Args>
  static void Debug(fmt::format_string<Args...> format, Args&&... args) {
    if (Enabled(LogLevel::Debug)) Write(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  static void Info(fmt::format_string<Args...> format, Args&&... args) {
    if (Enabled(LogLevel::Info)) Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  static void Warning(fmt::format_string<Args...> format, Args&&... args) {
    if (Enabled(LogLevel::Warning)) Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  static void Error(fmt::format_string<Args...> format, Args&&... args) {
    if (Enabled(LogLevel::Error)) Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
  }

  // Lines below this level are dropped before they are formatted.
  static void SetLevel(LogLevel level);
  static LogLevel level();
  static bool Enabled(LogLevel level);

  // Silences the console (listeners still hear everything at or above the level).
  static void SetConsoleEnabled(bool enabled);

  // Returns an id for RemoveListener. Listeners run on the thread that logged.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);
};

// Records every line logged while it lives; for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    LogLevel level;
    std::string text;
  };
  const std::vector<Line>& lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  bool Contains(LogLevel level, std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  int id_;
  std::vector<Line> lines_;
};

}  // namespace engine
