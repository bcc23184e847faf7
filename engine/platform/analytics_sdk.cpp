/*
 * Appends each reported event to a log file as one JSON line and reads such lines back. OnEvent
 * and ReadLog both ask LogPath where the file is, so a changed path or data folder takes effect at
 * the next call. Start only sets the flag that started() returns; OnEvent does not depend on it.
 */
#include "engine/platform/analytics_sdk.h"

#include "engine/core/log.h"
#include "engine/platform/platform_settings.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace engine {

namespace {

std::string sLogPath;
std::atomic<bool> sStarted{false};

}  // namespace

void AnalyticsSdk::Start(bool enableLog) {
  sStarted = true;
  Log::Debug("analytics: started (log {})", enableLog ? "on" : "off");
}

bool AnalyticsSdk::started() { return sStarted; }

void AnalyticsSdk::OnEvent(const std::string& name) {
  const std::string path = LogPath();
  Log::Debug("analytics: {}", name);
  if (path.empty()) return;
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::error_code ec;
  // An error here is ignored because the open below decides: a bare file name has no parent folder
  // to create, yet can still be opened.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::app);
  if (!out) {
    Log::Warning("analytics: cannot append to the event log; event {} lost", name);
    return;
  }
  nlohmann::json line;
  line["time"] = now;
  line["name"] = name;
  out << line.dump() << '\n';
}

void AnalyticsSdk::SetLogPath(std::string path) { sLogPath = std::move(path); }

std::string AnalyticsSdk::LogPath() {
  // A path that was set wins over the data folder.
  if (!sLogPath.empty()) return sLogPath;
  const std::string& dir = PlatformSettings::Current().dataDir;
  if (dir.empty()) return {};
  return (std::filesystem::path(dir) / kLogFileName).string();
}

std::vector<std::pair<long long, std::string>> AnalyticsSdk::ReadLog() {
  std::vector<std::pair<long long, std::string>> events;
  const std::string path = LogPath();
  if (path.empty()) return events;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    // With exceptions turned off, a broken line, such as one cut short, comes back as discarded
    // and is skipped, so the lines after it are still read.
    auto line = nlohmann::json::parse(text, nullptr, false);
    if (line.is_discarded() || !line.contains("time") || !line.contains("name")) continue;
    events.emplace_back(line["time"].get<long long>(), line["name"].get<std::string>());
  }
  return events;
}

}  // namespace engine
