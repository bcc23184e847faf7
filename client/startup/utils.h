// Utils: the device facts and identifiers the client sends with its requests, read through
// the native bridge (the desktop and headless native parts answer them on a computer).
//
// Each value is computed once and kept for the run; only the device id is persisted, under
// "player_udid". Bridge failures are caught: the lookup answers none (or 0), and the version
// lookups are tried again on the next call while still unset.
#pragma once

#include <cstdint>
#include <string>

class Utils {
 public:
  static constexpr const char* kUdidKey = "player_udid";

  // Reads the user agent once, as the phone build primes its native lookups.
  static void Init();
  // Not kept: asked of the native part at each call.
  static std::string GetUserAgent();
  static std::string GetBundleId();
  // 0 while the package manager cannot answer.
  static int32_t GetVersionCode();
  static std::string GetVersionName();
  // The device id under "player_udid": created once as a random lowercase 8-4-4-4-12 GUID.
  static std::string GetUUID();
  static std::string GetIDFA() { return GetUUID(); }
  static std::string GetAppFlyerID() { return GetUUID(); }
  // An IANA zone id such as Asia/Shanghai; empty on failure.
  static std::string GetTimeZone();
  // Language and country such as zh-CN; empty on failure.
  static std::string GetLanguage();
  // {"os":...,"name":...,"model":...,"ua":...}, built once.
  static std::string GetDeviceInfo();
  // The first call starts the native lookup; until it answers the OAID is the empty text.
  static std::string GetOaid();
  static std::string GetMacAddress();
  static std::string GetImei();
  static std::string GetAndroidId();
  // The slot machine's vibration, only while App_Vibrate is on (nothing turns it on).
  static void BigVibrate();
  static void ContaceUs(const std::string& param);

  static bool App_Vibrate;
  // The support e-mail address: a deployment setting (LUNAVEO_SUPPORT_EMAIL).
  static std::string Email();

  // Forget the values kept for the run (tests; a new data folder).
  static void ResetForTests();
};
