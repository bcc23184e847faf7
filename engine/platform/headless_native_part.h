// HeadlessNativePart: the native part of tests and bots. It answers from the settings with
// the values a current Android phone gives an app (a masked MAC, no IMEI), keeps the
// clipboard, the opened addresses and the other actions as state a test can read, and the
// bridge records every call made to it.
#pragma once

#include "engine/platform/clipboard.h"
#include "engine/platform/native_part.h"

#include <mutex>
#include <string>
#include <vector>

namespace engine {

class HeadlessNativePart : public NativePart {
 public:
  HeadlessNativePart();

  const char* name() const override { return "headless"; }
  bool RecordsCalls() const override { return true; }

  std::string UserAgent() override;
  std::string DeviceMac() override { return "02:00:00:00:00:00"; }
  std::string Imei() override { return ""; }
  std::string AndroidId() override { return androidId_; }
  std::string Oaid() override { return oaid_; }
  std::string TimeZoneId() override { return "Asia/Shanghai"; }
  std::string Language() override { return "zh"; }
  std::string Country() override { return "CN"; }
  void Vibrate(int64_t milliseconds, int64_t amplitude) override;
  void ContactUs(const std::string& email, const std::string& param) override;
  void SetClipboard(const std::string& text) override;
  std::string Clipboard() override;
  bool OpenUrl(const std::string& url) override;
  void ScanFile(const std::string& path) override;
  void OpenApp(const std::string& app) override;
  void StartForegroundNotification() override;

  // What the device was asked to do, oldest first.
  std::vector<std::string> openedUrls() const;
  std::vector<std::string> actions() const;
  bool foregroundNotification() const;

 private:
  void Act(std::string what);

  mutable std::mutex mutex_;
  std::string androidId_;
  std::string oaid_;
  MemoryClipboard clipboard_;
  std::vector<std::string> openedUrls_;
  std::vector<std::string> actions_;
  bool foreground_ = false;
};

}  // namespace engine
