/*
 * Builds the device settings from environment variables and holds the copy the process uses.
 * FromEnvironment starts from the struct's defaults and overwrites a field only when its variable
 * is usable; Current and SetCurrent reach the same static, filled from the environment on first
 * use.
 */
#include "engine/platform/platform_settings.h"

#include "engine/core/log.h"

#include <cstdlib>
#include <sstream>

namespace engine {

namespace {

// A variable set to an empty text counts as unset, so the environment cannot blank out a default
// such as the code prefix.
std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

// An empty result covers both an unset variable and an unknown word, so callers assign only on a
// value; the match is exact, and "Yes" is not "yes".
std::optional<bool> Flag(const char* name, const char* yes, const char* no) {
  auto v = Env(name);
  if (!v) return std::nullopt;
  if (*v == yes) return true;
  if (*v == no) return false;
  Log::Warning("{}: expected \"{}\" or \"{}\"; the default stays", name, yes, no);
  return std::nullopt;
}

PlatformSettings& Stored() {
  static PlatformSettings settings = PlatformSettings::FromEnvironment();
  return settings;
}

}  // namespace

PlatformSettings PlatformSettings::FromEnvironment() {
  PlatformSettings s;
  s.channel = Env("LUNAVEO_CHANNEL");
  if (auto granted = Env("LUNAVEO_PERMISSIONS")) {
    if (*granted == "all") {
      s.allPermissionsGranted = true;
    } else {
      std::istringstream list(*granted);
      // Empty items are dropped, so "a,,b" grants a and b; "all" has its special meaning only as
      // the whole value.
      for (std::string item; std::getline(list, item, ',');) {
        if (!item.empty()) s.grantedPermissions.insert(item);
      }
    }
  }
  if (auto v = Flag("LUNAVEO_PERMISSION_REQUEST", "grant", "deny")) s.grantOnRequest = *v;
  if (auto v = Flag("LUNAVEO_NOTIFICATIONS", "on", "off")) s.notificationsAllowed = *v;
  if (auto v = Flag("LUNAVEO_WECHAT_INSTALLED", "yes", "no")) s.wechatInstalled = *v;
  if (auto v = Env("LUNAVEO_WECHAT_ANSWER")) {
    if (*v == "accept") s.wechatAnswer = WeChatAnswer::Accept;
    else if (*v == "refuse") s.wechatAnswer = WeChatAnswer::Refuse;
    else if (*v == "cancel") s.wechatAnswer = WeChatAnswer::Cancel;
    else Log::Warning("LUNAVEO_WECHAT_ANSWER: expected accept, refuse or cancel; the default stays");
  }
  if (auto v = Env("LUNAVEO_WECHAT_ACCOUNT")) s.wechatAccount = *v;
  if (auto v = Env("LUNAVEO_WECHAT_CODE_PREFIX")) s.wechatCodePrefix = *v;
  if (auto v = Env("LUNAVEO_SDK_DELAY")) {
    char* end = nullptr;
    const double d = std::strtod(v->c_str(), &end);
    // The whole text must be a number: "0.5" passes, "0.5s" stops at the s and is refused, and so
    // is "-1".
    if (end != v->c_str() && *end == '\0' && d >= 0) s.sdkDelaySeconds = d;
    else Log::Warning("LUNAVEO_SDK_DELAY: not a number of seconds; the default stays");
  }
  return s;
}

const PlatformSettings& PlatformSettings::Current() {
  return Stored();
}

void PlatformSettings::SetCurrent(const PlatformSettings& settings) {
  Stored() = settings;
}

}  // namespace engine
