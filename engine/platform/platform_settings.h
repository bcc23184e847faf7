// PlatformSettings: how the device and its services answer, for the native parts and the
// simulated SDKs. A phone decides these itself (the package's channel, whether the player
// granted a permission, whether WeChat is installed); a desktop or headless run reads them
// from the environment, so a deployment, a bot or a test chooses the device it runs on.
//
//   LUNAVEO_CHANNEL               the package's "APP_CHANNEL" meta-data (unset: none)
//   LUNAVEO_PERMISSIONS           comma-separated permissions already granted, or "all"
//   LUNAVEO_PERMISSION_REQUEST    "grant" or "deny": the player's answer to a request
//   LUNAVEO_NOTIFICATIONS         "on" or "off": notifications allowed in the system settings
//   LUNAVEO_WECHAT_INSTALLED      "yes" or "no"
//   LUNAVEO_WECHAT_ANSWER         the automatic authorization answer: "accept", "refuse", "cancel"
//   LUNAVEO_WECHAT_ACCOUNT        the WeChat account logged in on the device
//   LUNAVEO_WECHAT_CODE_PREFIX    prefix of the authorization codes (the game server's
//                                 development adapter accepts "test_")
//   LUNAVEO_SDK_DELAY             seconds an SDK takes to answer (default 0.3)
#pragma once

#include <optional>
#include <set>
#include <string>

namespace engine {

enum class WeChatAnswer { Accept, Refuse, Cancel };

struct PlatformSettings {
  std::string packageName = "com.lunaveo.slice";
  int versionCode = 1;
  std::string versionName = "1.0.0";
  int sdkLevel = 30;
  std::optional<std::string> channel;
  bool allPermissionsGranted = false;
  std::set<std::string> grantedPermissions;
  bool grantOnRequest = true;
  bool notificationsAllowed = true;
  bool wechatInstalled = true;
  WeChatAnswer wechatAnswer = WeChatAnswer::Accept;
  std::string wechatAccount;  // empty: a new account per process
  std::string wechatCodePrefix = "test_";
  double sdkDelaySeconds = 0.3;
  // Where the SDK stand-ins keep their logs (analytics events, crash reports); empty: none kept.
  std::string dataDir;

  // The defaults above, then the environment; malformed values keep the default.
  static PlatformSettings FromEnvironment();
  // Read and replaced on the main thread; SDK callbacks take what they need when asked.
  static const PlatformSettings& Current();
  static void SetCurrent(const PlatformSettings& settings);
};

}  // namespace engine
