// NativePart: the app's own native side, the classes the game reaches through NativeBridge.
//
// Register() declares every class with its methods: the activity and package manager, the
// time zone and locale, the device utilities, the OAID lookup, the permission activity, the
// analytics start, the three device-risk SDKs, the notification settings and the foreground
// notification, and the sharing tools. What the device itself does (its facts, the clipboard,
// the browser, vibration) is left to the virtual hooks below: the headless part answers them
// from the settings and records every call; the desktop part does each for real where a
// desktop can.
//
// Callbacks (OAID, permission result, device-risk tokens) arrive on the SDK worker thread after
// the settings' SDK delay of real time.
#pragma once

#include "engine/platform/native_value.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace engine {

class NativePart {
 public:
  // Class names the game calls.
  static constexpr const char* kUtilsClass = "com.vorn.common.korvel.Utils";
  static constexpr const char* kTimeZoneClass = "java.util.TimeZone";
  static constexpr const char* kBuildVersionClass = "android.os.Build$VERSION";
  static constexpr const char* kOaidClass = "com.vorn.sdk.oaid.Oaid";
  static constexpr const char* kPermissionClass = "com.vorn.sdk.rangersapplog.PermissionRequestActivity";
  static constexpr const char* kRangersApplicationClass = "com.vorn.sdk.rangersapplog.RangersLogApplication";
  static constexpr const char* kAppLogClass = "com.bytedance.applog.AppLog";
  static constexpr const char* kAliyunClass = "com.vorn.sdk.devicerisk.AliyunDevice";
  static constexpr const char* kShuzilmClass = "com.vorn.sdk.devicerisk.Shuzilm";
  static constexpr const char* kTongdunClass = "com.vorn.sdk.devicerisk.Tongdun";
  static constexpr const char* kNotificationSettingsClass = "com.vorn.sdk.notification.NotificationSettings";
  static constexpr const char* kNotificationClass = "com.vorn.sdk.notification.Notification";
  static constexpr const char* kShareClass = "com.share.tool.ShareTools";

  virtual ~NativePart() = default;
  virtual const char* name() const = 0;
  virtual bool RecordsCalls() const = 0;

  // Declares the classes on the bridge (NativeBridge::Install calls it).
  void Register();

  // ---- what the device does ----
  virtual std::string UserAgent() = 0;
  virtual std::string DeviceMac() = 0;
  virtual std::string Imei() = 0;
  virtual std::string AndroidId() = 0;
  virtual std::string Oaid() = 0;
  virtual std::string TimeZoneId() = 0;
  virtual std::string Language() = 0;
  virtual std::string Country() = 0;
  virtual void Vibrate(int64_t milliseconds, int64_t amplitude) = 0;
  virtual void ContactUs(const std::string& email, const std::string& param) = 0;
  virtual void SetClipboard(const std::string& text) = 0;
  virtual std::string Clipboard() = 0;
  // Called only with http and https addresses (NativeBridge::OpenURL checks).
  virtual bool OpenUrl(const std::string& url) = 0;
  virtual void ScanFile(const std::string& path) = 0;
  // "QQ" or "WeChat".
  virtual void OpenApp(const std::string& app) = 0;
  virtual void StartForegroundNotification() = 0;

  // Permissions granted so far (the settings' answers, and requests since).
  bool IsGranted(const std::string& permission);

 protected:
  // A derived part's own classes.
  virtual void RegisterMore() {}

 private:
  void RegisterActivity();
  void RegisterUtils();
  void RegisterSdks();
  void RegisterDeviceRisk(const char* className, const char* kind);
  void RegisterNotifications();
  void RegisterShare();

  std::mutex permissionMutex_;
  std::set<std::string> requestedGrants_;
};

}  // namespace engine
