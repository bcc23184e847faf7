/*
 * Holds the app's and services' identifiers as mutable statics with built-in values, which Load
 * replaces from constants.json. The keys are functions instead: each call asks the deployment
 * settings or the environment again, and nothing is stored here. Load must run before code that
 * needs the configured identifiers, since earlier readers see the built-in values.
 */
#include "client/config/constants.h"

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "client/config/catalogue_reader.h"
#include "client/net/wire/deployment_settings.h"

// Not among the names Load reads, so constants.json cannot change it.
std::string Constants::isource = "ocean";
std::string Constants::WX_APPID;
std::string Constants::ATTRIBUTION_BASE_URL;
std::string Constants::ATTRIBUTION_STRING_FOR_IV;
std::string Constants::CRASH_REPORTER_APPID;
std::string Constants::TOPON_APPID;
std::string Constants::TOPON_VIDEO;
std::string Constants::TOPON_INTER;
std::string Constants::TOPON_INTER_FULL;
std::string Constants::TOPON_NATIVE;
std::string Constants::RANGERS_APP_LOG_APPID;
std::string Constants::RANGERS_APP_LOG_CHANNEL;
bool Constants::USE_TONGDUN = false;
std::string Constants::APP_NAME = "Lunaveo";
std::string Constants::TERMS_URL;
std::string Constants::PRIVACY_URL;

namespace {

// getenv gives null for an unset variable, and a std::string must not be built from null. Unset
// and set-but-empty therefore look the same to the caller.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string Constants::ATTRIBUTION_APP_KEY() { return wire::DeploymentSettings::Current().attributionAppKey; }
std::string Constants::ATTRIBUTION_SECRET_KEY() { return wire::DeploymentSettings::Current().attributionSecretKey; }
std::string Constants::TOPON_APPKEY() { return Environment("LUNAVEO_TOPON_APPKEY"); }
std::string Constants::ALIYUN_DEVICE() { return Environment("LUNAVEO_ALIYUN_DEVICE"); }
std::string Constants::SHUZILM_APIKEY() { return Environment("LUNAVEO_SHUZILM_APIKEY"); }

// Values are assigned one by one, so a wrong type further down throws after the earlier
// identifiers have already been replaced.
void Constants::Load(const std::filesystem::path& catalogueFolder) {
  const auto path = catalogueFolder / "constants.json";
  if (!std::filesystem::exists(path)) return;
  const nlohmann::json root = CatalogueReader::ReadJson(path);
  // An absent key keeps the current value, but a key that is present must hold a string: null or a
  // number throws.
  auto text = [&](const char* key, std::string& out) {
    if (!root.contains(key)) return;
    if (!root[key].is_string()) throw CatalogueError(path.string() + ": " + key + " is not a text");
    out = root[key].get<std::string>();
  };
  text("WX_APPID", WX_APPID);
  text("ATTRIBUTION_BASE_URL", ATTRIBUTION_BASE_URL);
  text("ATTRIBUTION_STRING_FOR_IV", ATTRIBUTION_STRING_FOR_IV);
  text("CRASH_REPORTER_APPID", CRASH_REPORTER_APPID);
  text("TOPON_APPID", TOPON_APPID);
  text("TOPON_VIDEO", TOPON_VIDEO);
  text("TOPON_INTER", TOPON_INTER);
  text("TOPON_INTER_FULL", TOPON_INTER_FULL);
  text("TOPON_NATIVE", TOPON_NATIVE);
  text("RANGERS_APP_LOG_APPID", RANGERS_APP_LOG_APPID);
  text("RANGERS_APP_LOG_CHANNEL", RANGERS_APP_LOG_CHANNEL);
  text("APP_NAME", APP_NAME);
  text("TERMS_URL", TERMS_URL);
  text("PRIVACY_URL", PRIVACY_URL);
  if (root.contains("USE_TONGDUN")) {
    if (!root["USE_TONGDUN"].is_boolean()) throw CatalogueError(path.string() + ": USE_TONGDUN is not a boolean");
    USE_TONGDUN = root["USE_TONGDUN"].get<bool>();
  }
}
