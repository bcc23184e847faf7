// Utils: the device facts and identifiers the client sends with its requests.
//
// On a phone these come from the app's native part; this desktop build answers them from the
// host (time zone, locale, host name) and keeps the device id in the key-value store, so a
// desktop player keeps one identity across runs just as a phone does.
#pragma once

#include <cstdint>
#include <string>

class Utils {
 public:
  // Reads the user agent once, as the phone build primes its native lookups.
  static void Init();
  static std::string GetUserAgent();
  // The app's package identifier and version, the same on every run.
  static std::string GetBundleId();
  static int32_t GetVersionCode();
  static std::string GetVersionName();
  // The device id under "player_udid": created once as a random lowercase 8-4-4-4-12 GUID.
  static std::string GetUUID();
  static std::string GetIDFA() { return GetUUID(); }
  static std::string GetAppFlyerID() { return GetUUID(); }
  // An IANA zone id such as Asia/Shanghai.
  static std::string GetTimeZone();
  // Language and country such as zh-CN.
  static std::string GetLanguage();
  // {"os":...,"name":...,"model":...,"ua":...}, built once.
  static std::string GetDeviceInfo();
  // Desktops have no OAID, MAC the game may read, IMEI or Android id: all answer empty.
  static std::string GetOaid();
  static std::string GetMacAddress();
  static std::string GetImei();
  static std::string GetAndroidId();

  // Forget the values kept for the run (tests; a new data folder).
  static void ResetForTests();
};
