#include "client/startup/utils.h"

#include "engine/storage/key_value_store.h"

#include <nlohmann/json.hpp>

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

namespace {

constexpr const char* kUdidKey = "player_udid";
// The desktop build's identity; a phone build reads these from its package.
constexpr const char* kBundleId = "com.lunaveo.slice";
constexpr int32_t kVersionCode = 1;
constexpr const char* kVersionName = "1.0.0";

std::optional<std::string> sTimeZone;
std::optional<std::string> sLanguage;
std::optional<std::string> sDeviceInfo;

std::string NewGuid() {
  std::random_device device;
  std::uniform_int_distribution<int> nibble(0, 15);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
    int v = nibble(device);
    if (i == 12) v = 4;                 // version 4: random
    if (i == 16) v = 8 + (v & 3);       // RFC 4122 variant
    out.push_back(kHex[v]);
  }
  return out;
}

std::string ZoneFromHost() {
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    std::string zone = tz;
    if (zone.front() == ':') zone.erase(0, 1);
    if (!zone.empty()) return zone;
  }
  std::ifstream file("/etc/timezone");
  std::string zone;
  if (file && std::getline(file, zone) && !zone.empty()) return zone;
  std::error_code ec;
  const auto target = std::filesystem::read_symlink("/etc/localtime", ec);
  if (!ec) {
    const std::string text = target.string();
    const auto at = text.find("zoneinfo/");
    if (at != std::string::npos) return text.substr(at + 9);
  }
  return "Asia/Shanghai";
}

std::string LanguageFromHost() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string locale = value;  // e.g. zh_CN.UTF-8
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX" || locale.empty()) continue;
    for (char& c : locale) {
      if (c == '_') c = '-';
    }
    if (locale.find('-') == std::string::npos) locale += "-";
    return locale;
  }
  return "zh-CN";  // the game's players
}

}  // namespace

void Utils::Init() { (void)GetUserAgent(); }

std::string Utils::GetUserAgent() {
  return std::string("Lunaveo/") + kVersionName + " (Desktop)";
}

std::string Utils::GetBundleId() { return kBundleId; }

int32_t Utils::GetVersionCode() { return kVersionCode; }

std::string Utils::GetVersionName() { return kVersionName; }

std::string Utils::GetUUID() {
  auto& store = engine::KeyValueStore::Instance();
  std::string id = store.GetString(kUdidKey, "");
  if (!id.empty()) return id;
  id = NewGuid();
  store.SetString(kUdidKey, id);
  return id;
}

std::string Utils::GetTimeZone() {
  if (!sTimeZone) sTimeZone = ZoneFromHost();
  return *sTimeZone;
}

std::string Utils::GetLanguage() {
  if (!sLanguage) sLanguage = LanguageFromHost();
  return *sLanguage;
}

std::string Utils::GetDeviceInfo() {
  if (sDeviceInfo) return *sDeviceInfo;
  utsname host{};
  std::string os = "Linux", name = "desktop";
  if (uname(&host) == 0) {
    os = std::string(host.sysname) + " " + host.release;
    name = host.nodename;
  }
  nlohmann::ordered_json info;
  info["os"] = os;
  info["name"] = name;
  info["model"] = "Desktop";
  info["ua"] = GetUserAgent();
  sDeviceInfo = info.dump();
  return *sDeviceInfo;
}

std::string Utils::GetOaid() { return ""; }
std::string Utils::GetMacAddress() { return ""; }
std::string Utils::GetImei() { return ""; }
std::string Utils::GetAndroidId() { return ""; }

void Utils::ResetForTests() {
  sTimeZone.reset();
  sLanguage.reset();
  sDeviceInfo.reset();
}
