/*
 * Plays the device for runs without one: requests with a side effect are written down instead of
 * carried out, and the getters hand back copies of what was written. One mutex guards the action
 * list, the address list and the foreground flag, so a test may read them while another thread
 * adds to them.
 */
#include "engine/platform/headless_native_part.h"

#include "engine/core/log.h"
#include "engine/platform/platform_settings.h"
#include "engine/platform/random_text.h"

namespace engine {

// Both ids are drawn once here, so they stay the same for the life of the object.
HeadlessNativePart::HeadlessNativePart() : androidId_(RandomHex(16)), oaid_(RandomHex(32)) {}

std::string HeadlessNativePart::UserAgent() {
  return "Mozilla/5.0 (Linux; Android 11; Lunaveo Headless) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Lunaveo/" +
         PlatformSettings::Current().versionName;
}

// The log line comes first because the move below empties the string.
void HeadlessNativePart::Act(std::string what) {
  Log::Debug("native (headless): {}", what);
  std::lock_guard lock(mutex_);
  actions_.push_back(std::move(what));
}

void HeadlessNativePart::Vibrate(int64_t milliseconds, int64_t amplitude) {
  Act("vibrate " + std::to_string(milliseconds) + " ms at " + std::to_string(amplitude));
}

void HeadlessNativePart::ContactUs(const std::string& email, const std::string& param) { Act("contact " + email); }

// Clipboard writes go to the in-memory clipboard and do not show up in actions().
void HeadlessNativePart::SetClipboard(const std::string& text) { clipboard_.SetText(text); }

std::string HeadlessNativePart::Clipboard() { return clipboard_.Text(); }

bool HeadlessNativePart::OpenUrl(const std::string& url) {
  // Addresses have a list of their own, apart from actions_. Those that come through
  // NativeBridge::OpenURL have already passed its web address check.
  std::lock_guard lock(mutex_);
  openedUrls_.push_back(url);
  return true;
}

void HeadlessNativePart::ScanFile(const std::string& path) { Act("scan " + path); }

void HeadlessNativePart::OpenApp(const std::string& app) { Act("open " + app); }

void HeadlessNativePart::StartForegroundNotification() {
  std::lock_guard lock(mutex_);
  foreground_ = true;
}

std::vector<std::string> HeadlessNativePart::openedUrls() const {
  std::lock_guard lock(mutex_);
  return openedUrls_;
}

std::vector<std::string> HeadlessNativePart::actions() const {
  std::lock_guard lock(mutex_);
  return actions_;
}

bool HeadlessNativePart::foregroundNotification() const {
  std::lock_guard lock(mutex_);
  return foreground_;
}

}  // namespace engine
