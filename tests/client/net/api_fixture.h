// Fixture of the endpoint and facade tests: both servers on one scripted loopback server,
// test keys in the deployment settings, a private data folder, a clean player model.
#pragma once

#include "client/net/ad_extras.h"
#include "client/net/api_manager.h"
#include "client/net/wire/deployment_settings.h"
#include "client/net/wire/digest.h"
#include "client/player/local_player.h"
#include "client/startup/ranger_app_log_sdk.h"
#include "client/startup/utils.h"
#include "client/ui/client_layouts.h"
#include "client/ui/toast.h"
#include "engine/core/screen.h"
#include "engine/storage/key_value_store.h"
#include "engine/ui/text.h"
#include "tests/client/net/net_fixture.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace nettest {

// Test keys: any value serves, as long as the checks below use the same ones.
inline constexpr const char* kAuthKey = "T3stAuthKey0123456789abcdefABCDE";
inline constexpr const char* kAppKey = "T3stAppKey012345";
inline constexpr const char* kSecretKey = "T3stSecretKey0123456789abcdefXYZ";

// Percent-encoding written out here on purpose: the report signature must survive a peer
// that escapes on its own (letters, digits and -._~ kept, upper-case hex).
inline std::string Escape(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The game-server digest recomputed from what arrived, for a token that is not wrapped.
inline std::string ExpectedServerDigest(const std::string& authorization, tests_support::Pairs params) {
  params.erase(std::remove_if(params.begin(), params.end(), [](const auto& p) { return p.first == "signature"; }),
               params.end());
  std::sort(params.begin(), params.end());
  std::string text = authorization;
  for (size_t i = 0; i < params.size(); ++i) {
    if (i) text += "&";
    text += params[i].first + "=" + Replace(params[i].second, "&", "%26");
  }
  text += kAuthKey;
  return wire::Digest::Sha1Hex(text);
}

inline std::string ExpectedReportSignature(tests_support::Pairs params) {
  params.erase(std::remove_if(params.begin(), params.end(),
                              [](const auto& p) { return p.first == "signature" || p.first == "app_key"; }),
               params.end());
  std::sort(params.begin(), params.end());
  std::string text;
  for (const auto& [key, value] : params) {
    text += key;
    const std::string encoded = Escape(value);
    if (!encoded.empty()) text += "=" + encoded;
    text += "&";
  }
  text += std::string("app_key=") + kAppKey + kSecretKey;
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string digest = wire::Digest::Md5Hex(text);
  std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return std::toupper(c); });
  return digest;
}

inline std::string Envelope(int code, const std::string& data = "{}", const std::string& extra = "") {
  std::string body = "{\"code\":" + std::to_string(code) + ",\"time\":1766000000";
  if (!data.empty()) body += ",\"data\":" + data;
  if (!extra.empty()) body += "," + extra;
  return body + "}";
}

class ApiFixture : public NetFixture {
 protected:
  std::filesystem::path dir;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("lunaveo_net_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    engine::KeyValueStore::OpenInstance(dir);
    wire::DeploymentSettings settings = wire::DeploymentSettings::Defaults();
    settings.gameServerBaseUrl = server.BaseUrl();
    settings.reportServerBaseUrl = server.BaseUrl();
    settings.authKey = kAuthKey;
    settings.attributionAppKey = kAppKey;
    settings.attributionSecretKey = kSecretKey;
    settings.dataDir = dir.string();
    wire::DeploymentSettings::SetCurrent(settings);
    RangerAppLogSdk::SetLogPath((dir / "events.log").string());
    LocalPlayer::Clear();
    LocalPlayer::Hooks hooks;
    hooks.udid = [] { return Utils::GetUUID(); };
    LocalPlayer::SetHooks(hooks);
    ApiManager::Reset();
    AdExtras::SetSource([] { return std::string("extra-7"); }, [] { return 3; });
    engine::Screen::SetResolution(1080, 1920);
    ClientLayouts::RegisterAll();
  }

  void TearDown() override {
    AdExtras::SetSource(nullptr, nullptr);
    RangerAppLogSdk::SetLogPath("");
    wire::DeploymentSettings::SetCurrent(wire::DeploymentSettings::Defaults());
    ApiManager::Reset();
    LocalPlayer::Clear();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void StoreAuthorization(const std::string& token) {
    engine::KeyValueStore::Instance().SetString(LocalPlayer::kAuthKey, token);
    LocalPlayer::Clear();  // forget the cached copy; the store now answers
  }

  // The text of the toast on screen, empty when none was shown.
  std::string ToastText() {
    Toast* toast = Toast::Instance();
    if (toast == nullptr || !toast->isShowing() || !toast->text) return "";
    return toast->text->text();
  }
};

}  // namespace nettest
