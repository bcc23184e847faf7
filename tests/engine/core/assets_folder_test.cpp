#include "engine/core/assets_folder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Restores an environment variable and the working folder when a case ends, so the cases
// cannot leak their set-up into each other or into the rest of the binary.
class AssetsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LUNAVEO_ASSETS", "LUNAVEO_SOURCE_DIR"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
      unsetenv(name);
    }
    cwd_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("assets_folder_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "game" / "assets" / "catalogue");
    fs::create_directories(root_ / "game" / "build" / "deep");
    fs::create_directories(root_ / "elsewhere" / "assets");  // no catalogue: not an assets folder
  }
  void TearDown() override {
    fs::current_path(cwd_);
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1); else unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  fs::path cwd_;
  fs::path root_;
};

TEST_F(AssetsFolderTest, ExplicitSettingsWinInOrder) {
  setenv("LUNAVEO_SOURCE_DIR", "/src/tree", 1);
  EXPECT_EQ(engine::AssetsFolder(), fs::path("/src/tree/assets"));
  setenv("LUNAVEO_ASSETS", "/data/assets", 1);
  EXPECT_EQ(engine::AssetsFolder(), fs::path("/data/assets"));
}

TEST_F(AssetsFolderTest, WalksUpFromTheWorkingFolderToAFolderWithACatalogue) {
  fs::current_path(root_ / "game" / "build" / "deep");
  EXPECT_EQ(fs::weakly_canonical(engine::AssetsFolder()), fs::weakly_canonical(root_ / "game" / "assets"));
}

TEST_F(AssetsFolderTest, AnAssetsFolderWithoutCatalogueIsPassedOver) {
  // From a folder whose only "assets" lacks a catalogue, the lookup must not stop there; it
  // falls through to the executable's own tree, which is the source tree in a build.
  fs::current_path(root_ / "elsewhere");
  fs::path found = engine::AssetsFolder();
  EXPECT_NE(fs::weakly_canonical(found), fs::weakly_canonical(root_ / "elsewhere" / "assets"));
  EXPECT_TRUE(fs::is_directory(found / "catalogue")) << found;
}

}  // namespace
