/*
 * Answers the game's questions about the device from environment variables, system files and
 * uname, and hands clipboard and link requests to SDL. Most facts come from a chain of sources,
 * where an empty or missing one passes on to the next and the last resort is a fixed value or
 * empty text. Language and Country are the two halves of HostLocale, and both device ids are
 * derived from the machine id.
 */
#include "engine/platform/desktop_native_part.h"

#include "engine/core/log.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/platform_settings.h"

#include <SDL.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace engine {

namespace {

// A file that is missing or cannot be opened gives an empty line, which callers take as a cue to
// try elsewhere.
std::string ReadFirstLine(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string line;
  if (file) std::getline(file, line);
  return line;
}

std::string MachineId() {
  std::string id = ReadFirstLine("/etc/machine-id");
  if (id.empty()) id = ReadFirstLine("/var/lib/dbus/machine-id");
  return id;
}

// 64-bit FNV-1a: the advertising id must not hand out the machine id itself.
std::string Fingerprint(const std::string& salt, const std::string& text, size_t digits) {
  std::string out;
  uint64_t round = 0;
  // Each round adds 16 hex digits, so 32 digits take two rounds; the round number is hashed in so
  // that they differ.
  while (out.size() < digits) {
    uint64_t h = 1469598103934665603ull;
    // Reading the bytes as unsigned keeps those above 127 from being sign-extended into the high
    // bits of h. The salt gives each id its own value from the same machine id.
    for (unsigned char c : salt + std::to_string(round++) + text) {
      h ^= c;
      h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    out += buf;
  }
  return out.substr(0, digits);
}

}  // namespace

// Tries TZ, then /etc/timezone, then the target of the /etc/localtime link, and falls back to a
// fixed zone.
std::string DesktopNativePart::HostTimeZone() {
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    std::string zone = tz;
    // TZ may carry a leading colon, as in ":Europe/Paris", which is not part of the zone name.
    if (zone.front() == ':') zone.erase(0, 1);
    if (!zone.empty()) return zone;
  }
  std::string zone = ReadFirstLine("/etc/timezone");
  if (!zone.empty()) return zone;
  std::error_code ec;
  const auto target = std::filesystem::read_symlink("/etc/localtime", ec);
  if (!ec) {
    const std::string text = target.string();
    const auto at = text.find("zoneinfo/");
    // 9 is the length of "zoneinfo/": "/usr/share/zoneinfo/Europe/Paris" gives "Europe/Paris".
    if (at != std::string::npos) return text.substr(at + 9);
  }
  return "Asia/Shanghai";
}

std::string DesktopNativePart::HostLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string locale = value;  // e.g. zh_CN.UTF-8
    // Cuts the encoding or modifier: "zh_CN.UTF-8" becomes "zh_CN" here and "zh-CN" after the loop
    // below.
    locale = locale.substr(0, locale.find_first_of(".@"));
    // Comes after the cut so that "C.UTF-8" counts as "C" too; such a value names no language, so
    // the next variable is tried.
    if (locale == "C" || locale == "POSIX" || locale.empty()) continue;
    for (char& c : locale) {
      if (c == '_') c = '-';
    }
    return locale;
  }
  return "zh-CN";  // the game's players
}

std::string DesktopNativePart::UserAgent() {
  utsname host{};
  std::string os = "Linux";
  if (uname(&host) == 0) os = std::string(host.sysname) + " " + host.machine;
  return "Mozilla/5.0 (X11; " + os + ") Lunaveo/" + PlatformSettings::Current().versionName;
}

std::string DesktopNativePart::DeviceMac() {
  std::error_code ec;
  std::vector<std::filesystem::path> interfaces;
  // With the error code, a missing folder yields no entries instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec)) interfaces.push_back(entry.path());
  // Directory order is unspecified; sorting makes the choice repeatable while the interfaces stay
  // the same.
  std::sort(interfaces.begin(), interfaces.end());
  for (const auto& dir : interfaces) {
    if (dir.filename() == "lo") continue;
    // An interface with an empty or all-zero address is passed over for the next one.
    const std::string mac = ReadFirstLine(dir / "address");
    if (!mac.empty() && mac != "00:00:00:00:00:00") return mac;
  }
  return "";
}

std::string DesktopNativePart::AndroidId() {
  const std::string id = MachineId();
  // Without a machine id the answer stays empty, since hashing empty text would give all such
  // hosts the same id.
  return id.empty() ? "" : Fingerprint("android-id", id, 16);
}

std::string DesktopNativePart::Oaid() {
  const std::string id = MachineId();
  return id.empty() ? "" : Fingerprint("oaid", id, 32);
}

std::string DesktopNativePart::TimeZoneId() { return HostTimeZone(); }

std::string DesktopNativePart::Language() {
  const std::string locale = HostLocale();
  // Without a dash, find returns npos and substr keeps the whole text, so "en" stays "en" while
  // Country gives "".
  return locale.substr(0, locale.find('-'));
}

std::string DesktopNativePart::Country() {
  const std::string locale = HostLocale();
  const auto dash = locale.find('-');
  return dash == std::string::npos ? "" : locale.substr(dash + 1);
}

void DesktopNativePart::Vibrate(int64_t milliseconds, int64_t amplitude) {
  Log::Info("desktop: vibrate {} ms at amplitude {} (a desktop cannot vibrate)", milliseconds, amplitude);
}

void DesktopNativePart::ContactUs(const std::string& email, const std::string& param) {
  // The mail client opens through the same launcher as the browser; the address is the
  // deployment's own support address, not outside input.
  if (email.empty() || email.find_first_of(" \t\r\n?&") != std::string::npos) return;
  if (!EnsureSdlVideo()) return;
  if (SDL_OpenURL(("mailto:" + email).c_str()) != 0) Log::Warning("desktop: no mail client: {}", SDL_GetError());
}

void DesktopNativePart::SetClipboard(const std::string& text) { clipboard_.SetText(text); }

std::string DesktopNativePart::Clipboard() { return clipboard_.Text(); }

bool DesktopNativePart::OpenUrl(const std::string& url) {
  if (!EnsureSdlVideo()) return false;
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::Warning("desktop: the browser did not open: {}", SDL_GetError());
    return false;
  }
  return true;
}

void DesktopNativePart::ScanFile(const std::string& path) {
  Log::Info("desktop: picture saved at {} (a desktop has no gallery to add it to)", path);
}

void DesktopNativePart::OpenApp(const std::string& app) {
  Log::Info("desktop: the {} app is not available on a desktop", app);
}

void DesktopNativePart::StartForegroundNotification() {
  // The desktop's notification area has no permanent entries; the window itself shows the run.
  Log::Info("desktop: foreground notification requested");
}

}  // namespace engine
