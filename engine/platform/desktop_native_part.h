// DesktopNativePart: the native part of the desktop build. It reads the device facts from
// the host (time zone, locale, host and kernel names, a network interface's address, the
// machine id), uses SDL for the clipboard and for opening addresses in the system browser,
// and logs what a desktop cannot do (vibration, the gallery, opening the QQ and WeChat apps).
#pragma once

#include "engine/platform/clipboard.h"
#include "engine/platform/native_part.h"

#include <string>

namespace engine {

class DesktopNativePart : public NativePart {
 public:
  const char* name() const override { return "desktop"; }
  bool RecordsCalls() const override { return false; }

  std::string UserAgent() override;
  std::string DeviceMac() override;
  // A desktop has no IMEI.
  std::string Imei() override { return ""; }
  std::string AndroidId() override;
  std::string Oaid() override;
  std::string TimeZoneId() override;
  std::string Language() override;
  std::string Country() override;
  void Vibrate(int64_t milliseconds, int64_t amplitude) override;
  void ContactUs(const std::string& email, const std::string& param) override;
  void SetClipboard(const std::string& text) override;
  std::string Clipboard() override;
  bool OpenUrl(const std::string& url) override;
  void ScanFile(const std::string& path) override;
  void OpenApp(const std::string& app) override;
  void StartForegroundNotification() override;

  // "ll-CC" of the host's locale settings (LC_ALL, LC_MESSAGES, LANG), "zh-CN" without one.
  static std::string HostLocale();
  static std::string HostTimeZone();

 private:
  SdlClipboard clipboard_;
};

}  // namespace engine
