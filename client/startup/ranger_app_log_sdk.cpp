#include "client/startup/ranger_app_log_sdk.h"

#include "client/net/wire/deployment_settings.h"
#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

std::string sLogPath;

}  // namespace

void RangerAppLogSdk::Init() {}

void RangerAppLogSdk::TrackEvent(const std::string& name) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const std::string path = LogPath();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::app);
  if (!out) {
    engine::Log::Warning("analytics: cannot append to the event log; event {} lost", name);
    return;
  }
  nlohmann::json line;
  line["time"] = now;
  line["name"] = name;
  out << line.dump() << '\n';
  engine::Log::Debug("analytics: {}", name);
}

void RangerAppLogSdk::SetLogPath(std::string path) { sLogPath = std::move(path); }

std::string RangerAppLogSdk::LogPath() {
  if (!sLogPath.empty()) return sLogPath;
  return (std::filesystem::path(wire::DeploymentSettings::Current().dataDir) / kLogFileName).string();
}

std::vector<std::pair<long long, std::string>> RangerAppLogSdk::ReadLog() {
  std::vector<std::pair<long long, std::string>> events;
  std::ifstream in(LogPath());
  std::string text;
  while (std::getline(in, text)) {
    auto line = nlohmann::json::parse(text, nullptr, false);
    if (line.is_discarded() || !line.contains("time") || !line.contains("name")) continue;
    events.emplace_back(line["time"].get<long long>(), line["name"].get<std::string>());
  }
  return events;
}
