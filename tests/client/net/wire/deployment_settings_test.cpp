/*
 * Exercises how DeploymentSettings::Load layers its sources: built-in defaults, then the JSON file
 * named by LUNAVEO_SETTINGS, then single environment variables, with the later source winning. The
 * fixture hands Load a lookup function over an in-memory map, so a test fills env_ first and then
 * calls Load(Env()), leaving the real process environment out of it. Settings files go into a
 * temporary directory that lives as long as one test. Beyond merging, the tests pin down that
 * broken sources throw SettingsError, that Describe leaves the keys out, and that the shared
 * current settings can be swapped.
 */
#include "client/net/wire/deployment_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

class DeploymentSettingsTest : public ::testing::Test {
 protected:
  // The test's own name is part of the directory name, so two different tests running in parallel
  // processes do not overwrite each other's settings.json.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lunaveo-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Each call writes the same settings.json, so a second call within a test replaces the first
  // text. The temporary stream is destroyed at the end of its statement, which flushes and closes
  // the file before the path is handed out.
  std::string WriteFile(const std::string& text) {
    const auto path = dir_ / "settings.json";
    std::ofstream(path) << text;
    return path.string();
  }

  // The lambda reads env_ when it is called, not when it is made, and it holds this, so it must
  // not outlive the fixture. An absent name gives nullopt while a name set to "" gives an empty
  // string, which lets Load see the difference.
  wire::DeploymentSettings::Environment Env() {
    return [this](const char* name) -> std::optional<std::string> {
      const auto it = env_.find(name);
      if (it == env_.end()) return std::nullopt;
      return it->second;
    };
  }

  std::filesystem::path dir_;
  std::map<std::string, std::string> env_;
};

TEST_F(DeploymentSettingsTest, DefaultsAreCompleteWithoutAnySource) {
  const auto s = wire::DeploymentSettings::Load(Env());
  const auto d = wire::DeploymentSettings::Defaults();
  EXPECT_EQ(s.gameServerBaseUrl, d.gameServerBaseUrl);
  EXPECT_EQ(s.gameServerBaseUrl.back(), '/');
  EXPECT_EQ(s.reportServerBaseUrl.back(), '/');
  EXPECT_EQ(s.authKey.size(), 32u);
  EXPECT_EQ(s.attributionAppKey.size(), 16u);
  EXPECT_EQ(s.attributionSecretKey.size(), 32u);
  EXPECT_EQ(s.verificationArgs, d.verificationArgs);
  // With env_ empty, Load sees neither HOME nor XDG_DATA_HOME, so the folder falls back to a
  // relative name.
  EXPECT_EQ(s.dataDir, "lunaveo-data");
}

// Sources are added from weakest to strongest while the weaker ones stay set, so each expectation
// also shows which source outranks which.
TEST_F(DeploymentSettingsTest, DataFolderFollowsTheStoresOwnChoiceUnlessSet) {
  env_["HOME"] = "/home/p";
  EXPECT_EQ(wire::DeploymentSettings::Load(Env()).dataDir, "/home/p/.local/share/lunaveo");
  env_["XDG_DATA_HOME"] = "/xdg";
  EXPECT_EQ(wire::DeploymentSettings::Load(Env()).dataDir, "/xdg/lunaveo");
  env_["LUNAVEO_DATA"] = "/srv/data";
  EXPECT_EQ(wire::DeploymentSettings::Load(Env()).dataDir, "/srv/data");
  // Dropped so that the file's "data" value can show through; HOME and XDG_DATA_HOME remain set
  // and must lose to it.
  env_.erase("LUNAVEO_DATA");
  env_["LUNAVEO_SETTINGS"] = WriteFile(R"({"data": "/from/file"})");
  EXPECT_EQ(wire::DeploymentSettings::Load(Env()).dataDir, "/from/file");
}

TEST_F(DeploymentSettingsTest, FileOverridesDefaultsAndEnvironmentOverridesFile) {
  env_["LUNAVEO_SETTINGS"] = WriteFile(R"({
    "game_server": "https://game.example.com/v1",
    "report_server": "https://report.example.com/",
    "auth_key": "fileKey",
    "attribution_secret_key": "fileSecret",
    "data": "/var/lib/lunaveo",
    "verification": {"x_start": 0, "x_end": 1000, "modulus": 65521},
    "unrelated": true})");
  env_["LUNAVEO_AUTH_KEY"] = "envKey";
  env_["LUNAVEO_ATTRIBUTION_APP_KEY"] = "envApp";
  // The blanks around the number must be tolerated: the expected multiplier below is 75.
  env_["LUNAVEO_VERIFICATION_MULTIPLIER"] = " 75 ";
  env_["LUNAVEO_REPORT_SERVER"] = "";  // exported but empty: ignored

  const auto s = wire::DeploymentSettings::Load(Env());
  EXPECT_EQ(s.gameServerBaseUrl, "https://game.example.com/v1/");  // a missing "/" is supplied
  EXPECT_EQ(s.reportServerBaseUrl, "https://report.example.com/");
  EXPECT_EQ(s.authKey, "envKey");
  EXPECT_EQ(s.attributionAppKey, "envApp");
  EXPECT_EQ(s.attributionSecretKey, "fileSecret");
  EXPECT_EQ(s.dataDir, "/var/lib/lunaveo");
  // Verification constants merge one by one: three come from the file, the multiplier from the
  // environment, and the other three keep their defaults.
  const auto d = wire::DeploymentSettings::Defaults().verificationArgs;
  EXPECT_EQ(s.verificationArgs, (wire::VerificationArgs{0, 1000, d.yStart, d.yEnd, 75, d.addend, 65521}));
}

TEST_F(DeploymentSettingsTest, EnvironmentNamesEveryVerificationConstant) {
  const char* names[] = {"LUNAVEO_VERIFICATION_X_START", "LUNAVEO_VERIFICATION_X_END",
                         "LUNAVEO_VERIFICATION_Y_START", "LUNAVEO_VERIFICATION_Y_END",
                         "LUNAVEO_VERIFICATION_MULTIPLIER", "LUNAVEO_VERIFICATION_ADDEND",
                         "LUNAVEO_VERIFICATION_MODULUS"};
  // Seven different values, so two variables mapped to each other's member would make the
  // comparison fail.
  const int64_t values[] = {1, 2, 3, 4, 5, 6, 7};
  for (int i = 0; i < 7; ++i) env_[names[i]] = std::to_string(values[i]);
  env_["LUNAVEO_GAME_SERVER"] = "http://10.0.0.1:9000";
  env_["LUNAVEO_DATA"] = "/tmp/d";
  const auto s = wire::DeploymentSettings::Load(Env());
  EXPECT_EQ(s.verificationArgs, (wire::VerificationArgs{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(s.gameServerBaseUrl, "http://10.0.0.1:9000/");
  EXPECT_EQ(s.dataDir, "/tmp/d");
}

TEST_F(DeploymentSettingsTest, BrokenSourcesAreRefusedNotIgnored) {
  // Replaces the whole of env_, so no variable from one case leaks into the next.
  const auto refused = [&](std::map<std::string, std::string> env) {
    env_ = std::move(env);
    EXPECT_THROW(wire::DeploymentSettings::Load(Env()), wire::SettingsError);
  };
  refused({{"LUNAVEO_SETTINGS", (dir_ / "missing.json").string()}});
  refused({{"LUNAVEO_SETTINGS", WriteFile("auth_key = 'toml?'")}});
  refused({{"LUNAVEO_SETTINGS", WriteFile(R"({"auth_key": 12})")}});
  refused({{"LUNAVEO_SETTINGS", WriteFile(R"({"verification": {"modulus": "7"}})")}});
  // A well-formed integer is not enough: this start is refused while the remaining constants keep
  // their defaults.
  refused({{"LUNAVEO_SETTINGS", WriteFile(R"({"verification": {"x_start": 700}})")}});
  refused({{"LUNAVEO_VERIFICATION_MODULUS", "0"}});
  // Trailing letters make the whole value invalid; it is not read as 12.
  refused({{"LUNAVEO_VERIFICATION_ADDEND", "12abc"}});
}

TEST_F(DeploymentSettingsTest, DescriptionNeverShowsAKey) {
  env_["LUNAVEO_AUTH_KEY"] = "SuperSecretSigningKey";
  env_["LUNAVEO_ATTRIBUTION_APP_KEY"] = "AppKeyValue";
  env_["LUNAVEO_ATTRIBUTION_SECRET_KEY"] = "ReportSecretValue";
  const auto s = wire::DeploymentSettings::Load(Env());
  const std::string text = s.Describe();
  EXPECT_NE(text.find(s.gameServerBaseUrl), std::string::npos);
  for (const char* secret : {"SuperSecretSigningKey", "AppKeyValue", "ReportSecretValue", "48271", "12345"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
  EXPECT_FALSE(s.UsesDevelopmentKeys());
  EXPECT_TRUE(wire::DeploymentSettings::Defaults().UsesDevelopmentKeys());
  auto partly = s;
  // One key left at its default is enough for UsesDevelopmentKeys to answer true.
  partly.attributionSecretKey = wire::DeploymentSettings::Defaults().attributionSecretKey;
  EXPECT_TRUE(partly.UsesDevelopmentKeys());
  EXPECT_NE(wire::DeploymentSettings::Defaults().Describe().find("development defaults"), std::string::npos);
}

TEST_F(DeploymentSettingsTest, CurrentCanBeReplaced) {
  auto s = wire::DeploymentSettings::Defaults();
  s.gameServerBaseUrl = "http://127.0.0.1:1/";
  wire::DeploymentSettings::SetCurrent(s);
  EXPECT_EQ(wire::DeploymentSettings::Current().gameServerBaseUrl, "http://127.0.0.1:1/");
  // The current settings are static and outlive this test, and TearDown does not reset them, so
  // the defaults are put back here.
  wire::DeploymentSettings::SetCurrent(wire::DeploymentSettings::Defaults());
}

}  // namespace
