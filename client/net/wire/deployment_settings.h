#pragma once
// Deployment settings: where the two servers are, the keys that sign requests, the
// verification constants and the data folder. Nothing in the logic holds these values; they
// come from a settings file and the environment, over development defaults that the
// reference server shares (so a local client and server agree out of the box).
//
// Sources, later ones winning:
//   1. the development defaults below;
//   2. the JSON settings file named by LUNAVEO_SETTINGS, when set (docs/protocol.md lists
//      its keys);
//   3. the environment: LUNAVEO_GAME_SERVER, LUNAVEO_REPORT_SERVER, LUNAVEO_AUTH_KEY,
//      LUNAVEO_ATTRIBUTION_APP_KEY, LUNAVEO_ATTRIBUTION_SECRET_KEY, LUNAVEO_DATA and
//      LUNAVEO_VERIFICATION_{X_START,X_END,Y_START,Y_END,MULTIPLIER,ADDEND,MODULUS}.
//
// The keys are secrets: never log them. Describe() writes the settings with keys masked.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "client/net/wire/verification_point.h"

namespace wire {

// A settings file that cannot be read, or a value that does not fit its setting.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DeploymentSettings {
  std::string gameServerBaseUrl;    // ends with "/"
  std::string reportServerBaseUrl;  // ends with "/"
  std::string authKey;              // game-server signing key
  std::string attributionAppKey;    // report-server application key (travels in clear)
  std::string attributionSecretKey; // report-server secret key (never travels)
  VerificationArgs verificationArgs;
  // Key-value store and caches. Unset, it is the folder the store itself would choose:
  // $XDG_DATA_HOME/lunaveo, else ~/.local/share/lunaveo, else ./lunaveo-data.
  std::string dataDir;
  // How the simulated ad networks behave (engine::AdScript JSON); empty: the built-in mix.
  // File key "ads" (an object), environment LUNAVEO_ADS (its text).
  std::string adScript;

  // Looks up one environment variable; nothing when it is unset.
  using Environment = std::function<std::optional<std::string>(const char* name)>;

  static DeploymentSettings Defaults();
  // Defaults, then the file named by LUNAVEO_SETTINGS, then the environment. Throws
  // SettingsError on an unreadable file or a malformed value: a deployment that asked for
  // settings must not quietly run on the development keys.
  static DeploymentSettings Load(const Environment& environment);
  // Load() from the process environment.
  static DeploymentSettings FromProcessEnvironment();
  // Applies a JSON settings text over `settings` (keys as documented); throws SettingsError.
  static void ApplyJson(DeploymentSettings& settings, const std::string& text);

  // The process-wide settings, loaded from the process environment on first use.
  static const DeploymentSettings& Current();
  // Replaces the process-wide settings (start-up code and tests).
  static void SetCurrent(const DeploymentSettings& settings);

  // True while any key is still a development default: fine on a developer's machine, a
  // mistake anywhere else (a start-up can warn or refuse).
  bool UsesDevelopmentKeys() const;

  // One line per setting with every key masked: safe for logs.
  std::string Describe() const;
};

}  // namespace wire
