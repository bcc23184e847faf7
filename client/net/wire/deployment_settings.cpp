/*
 * Builds the settings in layers and keeps one process-wide copy. Load() starts from Defaults(),
 * applies the JSON file through ApplyJson(), then lets environment variables override single
 * values, and checks the verification numbers at the end. Two tables map file keys and variable
 * names to members, so both sources share one list of settings. Current() loads on first use, and
 * SetCurrent() replaces the same slot under the same mutex.
 */
#include "client/net/wire/deployment_settings.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "client/net/wire/json_lenient.h"

namespace wire {
namespace {

// One row per number: its key inside the file's "verification" object, its variable, and the
// member both write to.
struct VerificationSetting {
  const char* fileKey;
  const char* envName;
  int64_t VerificationArgs::*member;
};

constexpr VerificationSetting kVerificationSettings[] = {
    {"x_start", "LUNAVEO_VERIFICATION_X_START", &VerificationArgs::xStart},
    {"x_end", "LUNAVEO_VERIFICATION_X_END", &VerificationArgs::xEnd},
    {"y_start", "LUNAVEO_VERIFICATION_Y_START", &VerificationArgs::yStart},
    {"y_end", "LUNAVEO_VERIFICATION_Y_END", &VerificationArgs::yEnd},
    {"multiplier", "LUNAVEO_VERIFICATION_MULTIPLIER", &VerificationArgs::multiplier},
    {"addend", "LUNAVEO_VERIFICATION_ADDEND", &VerificationArgs::addend},
    {"modulus", "LUNAVEO_VERIFICATION_MODULUS", &VerificationArgs::modulus},
};

struct TextSetting {
  const char* fileKey;
  const char* envName;
  std::string DeploymentSettings::*member;
  // True for server addresses, which pass through NormalizeBaseUrl(); other texts are stored
  // unchanged.
  bool baseUrl;
};

// Adding a row makes a text setting available in the file and the environment at once. The ads
// setting is not here, because the file gives it as an object and not as a text.
constexpr TextSetting kTextSettings[] = {
    {"game_server", "LUNAVEO_GAME_SERVER", &DeploymentSettings::gameServerBaseUrl, true},
    {"report_server", "LUNAVEO_REPORT_SERVER", &DeploymentSettings::reportServerBaseUrl, true},
    {"auth_key", "LUNAVEO_AUTH_KEY", &DeploymentSettings::authKey, false},
    {"attribution_app_key", "LUNAVEO_ATTRIBUTION_APP_KEY", &DeploymentSettings::attributionAppKey, false},
    {"attribution_secret_key", "LUNAVEO_ATTRIBUTION_SECRET_KEY", &DeploymentSettings::attributionSecretKey,
     false},
    {"data", "LUNAVEO_DATA", &DeploymentSettings::dataDir, false},
};

// Request paths are appended to the base address, so it must end with "/".
std::string NormalizeBaseUrl(std::string url) {
  if (!url.empty() && url.back() != '/') url.push_back('/');
  return url;
}

void CheckVerification(const VerificationArgs& args) {
  // An end equal to its start is refused too, so each range has a width of at least 1.
  if (args.xEnd <= args.xStart || args.yEnd <= args.yStart) {
    throw SettingsError("verification ranges must have an end above their start");
  }
  // A modulus of 0 would make a remainder undefined.
  if (args.modulus <= 0) throw SettingsError("verification modulus must be positive");
}

int64_t ParseInteger(const std::string& text, const char* name) {
  const auto trimmed = detail::TrimBlank(text);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  // The whole text must be used up: "12x" stops at the x and is refused, and so is a number too
  // large for int64_t.
  if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size()) {
    throw SettingsError(std::string(name) + " is not an integer");
  }
  return value;
}

// Shows only whether a key is set and how long it is, so a missing or cut-off key can be noticed
// without printing it.
std::string Mask(const std::string& secret) {
  if (secret.empty()) return "(empty)";
  return "(set, " + std::to_string(secret.size()) + " characters)";
}

// A local static is created on first use, so callers during start-up do not depend on the
// initialization order of other source files.
std::mutex& CurrentMutex() {
  static std::mutex mutex;
  return mutex;
}

// Empty until the first load or SetCurrent(). Access it only while holding CurrentMutex().
std::optional<DeploymentSettings>& CurrentSlot() {
  static std::optional<DeploymentSettings> current;
  return current;
}

}  // namespace

DeploymentSettings DeploymentSettings::Defaults() {
  DeploymentSettings s;
  // Development values only; the reference server uses the same ones by default.
  s.gameServerBaseUrl = "http://127.0.0.1:18080/";
  s.reportServerBaseUrl = "http://127.0.0.1:18081/";
  s.authKey = "lunaveoDevelopmentSigningKey0001";
  s.attributionAppKey = "lunaveoDevApp001";
  s.attributionSecretKey = "lunaveoDevelopmentReportSecret01";
  // Given by position, so the values have to follow the member order of VerificationArgs.
  s.verificationArgs = {100, 600, 100, 400, 48271, 12345, 2147483647};
  s.dataDir = "lunaveo-data";
  return s;
}

// Writes keys into settings as it reads them, so a throw can leave earlier keys applied. Load()
// works on a local copy, which is dropped in that case.
void DeploymentSettings::ApplyJson(DeploymentSettings& settings, const std::string& text) {
  // With exceptions turned off the parser returns a discarded value for malformed text, and the
  // next line turns that into a SettingsError.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) throw SettingsError("settings file is not a JSON object");
  for (const auto& setting : kTextSettings) {
    const auto it = json.find(setting.fileKey);
    // A missing or null key keeps the value from the layer below.
    if (it == json.end() || it->is_null()) continue;
    if (!it->is_string()) throw SettingsError(std::string(setting.fileKey) + " must be a text");
    std::string value = it->get<std::string>();
    settings.*(setting.member) = setting.baseUrl ? NormalizeBaseUrl(std::move(value)) : std::move(value);
  }
  const auto ads = json.find("ads");
  if (ads != json.end() && !ads->is_null()) {
    if (!ads->is_object()) throw SettingsError("ads must be an object");
    // Stored as text again, so the file and LUNAVEO_ADS both end up in the same form.
    settings.adScript = ads->dump();
  }
  const auto verification = json.find("verification");
  if (verification != json.end() && !verification->is_null()) {
    if (!verification->is_object()) throw SettingsError("verification must be an object");
    for (const auto& setting : kVerificationSettings) {
      const auto it = verification->find(setting.fileKey);
      if (it == verification->end()) continue;
      // Refuses 1.5, "5" and null; unlike the text keys, a null here is an error and not a skipped
      // value.
      if (!it->is_number_integer()) {
        throw SettingsError(std::string("verification.") + setting.fileKey + " must be an integer");
      }
      settings.verificationArgs.*(setting.member) = it->get<int64_t>();
    }
  }
  // Checks the file merged over the values already in settings, so a file that moves only x_start
  // must still fit the x_end in force.
  CheckVerification(settings.verificationArgs);
}

DeploymentSettings DeploymentSettings::Load(const Environment& environment) {
  DeploymentSettings settings = Defaults();
  // Left empty until a source names a folder; see below.
  settings.dataDir.clear();
  const auto get = [&](const char* name) -> std::optional<std::string> {
    // An empty function object counts as an environment with nothing set.
    auto value = environment ? environment(name) : std::nullopt;
    // An exported but empty variable reads as unset, as shells commonly leave them.
    if (value && value->empty()) return std::nullopt;
    return value;
  };
  if (const auto path = get("LUNAVEO_SETTINGS")) {
    std::ifstream file(*path, std::ios::binary);
    // A named file that cannot be opened stops the load, so the defaults do not silently take its
    // place.
    if (!file) throw SettingsError("cannot read settings file " + *path);
    std::stringstream text;
    text << file.rdbuf();
    ApplyJson(settings, text.str());
  }
  // Runs after the file so that a variable wins over the same key there.
  for (const auto& setting : kTextSettings) {
    if (auto value = get(setting.envName)) {
      settings.*(setting.member) = setting.baseUrl ? NormalizeBaseUrl(std::move(*value)) : std::move(*value);
    }
  }
  if (auto value = get("LUNAVEO_ADS")) settings.adScript = std::move(*value);
  // Without an explicit folder, the same per-user folder the key-value store picks by itself.
  if (settings.dataDir.empty()) {
    // Reached only when neither the file nor LUNAVEO_DATA named a folder; XDG_DATA_HOME is
    // preferred to HOME.
    if (const auto xdg = get("XDG_DATA_HOME")) {
      settings.dataDir = *xdg + "/lunaveo";
    } else if (const auto home = get("HOME")) {
      settings.dataDir = *home + "/.local/share/lunaveo";
    } else {
      settings.dataDir = Defaults().dataDir;
    }
  }
  for (const auto& setting : kVerificationSettings) {
    if (const auto value = get(setting.envName)) {
      settings.verificationArgs.*(setting.member) = ParseInteger(*value, setting.envName);
    }
  }
  // Repeated because the variables may have changed numbers that passed the check in ApplyJson(),
  // or no file was read at all.
  CheckVerification(settings.verificationArgs);
  return settings;
}

DeploymentSettings DeploymentSettings::FromProcessEnvironment() {
  return Load([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    // getenv returns null for an unset variable, and building a std::string from null is
    // undefined.
    if (!value) return std::nullopt;
    return std::string(value);
  });
}

const DeploymentSettings& DeploymentSettings::Current() {
  std::lock_guard lock(CurrentMutex());
  auto& slot = CurrentSlot();
  // The lock is held during the load, so threads arriving together load once. If loading throws,
  // the slot stays empty and the next call tries again.
  if (!slot) slot = FromProcessEnvironment();
  return *slot;
}

// Called before the first Current(), it keeps that call from reading the environment. Called
// later, it assigns into the same object that earlier references point to.
void DeploymentSettings::SetCurrent(const DeploymentSettings& settings) {
  std::lock_guard lock(CurrentMutex());
  CurrentSlot() = settings;
}

bool DeploymentSettings::UsesDevelopmentKeys() const {
  // Compares with a fresh Defaults(), so a changed development key needs no second edit here.
  const DeploymentSettings d = Defaults();
  return authKey == d.authKey || attributionAppKey == d.attributionAppKey ||
         attributionSecretKey == d.attributionSecretKey;
}

// Keys go through Mask(); a new secret setting needs the same treatment when it is added here.
std::string DeploymentSettings::Describe() const {
  std::ostringstream out;
  out << "game server: " << gameServerBaseUrl << "\n"
      << "report server: " << reportServerBaseUrl << "\n"
      << "signing key: " << Mask(authKey) << "\n"
      << "attribution app key: " << Mask(attributionAppKey) << "\n"
      << "attribution secret key: " << Mask(attributionSecretKey) << "\n"
      << "verification: x " << verificationArgs.xStart << ".." << verificationArgs.xEnd << ", y "
      << verificationArgs.yStart << ".." << verificationArgs.yEnd << " (constants set)\n"
      << "data folder: " << dataDir << "\n"
      << (UsesDevelopmentKeys() ? "keys: development defaults (not for deployment)\n" : "");
  return out.str();
}

}  // namespace wire
