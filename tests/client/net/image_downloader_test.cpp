/*
 * Checks ImageDownloader by what its callers see: the sprites delivered, the requests the server
 * counted and the files in the cache folder. A load is answered from memory first, then from disk,
 * then from the network, and the tests tell these apart by the request count or by removing the
 * folder. LoadInto records deliveries in the order they come, failed ones included. The cache file
 * is written behind the delivery, so tests that need it pump until it exists.
 */
#include "client/net/image_downloader.h"

#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/client/net/net_fixture.h"

#include <stb_image_write.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Write callback for stb: ctx is the output string. Appending works whether the data comes in one
// piece or several.
void AppendBytes(void* ctx, void* data, int size) {
  static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size);
}

// Makes a PNG in memory with one value in all its bytes. The tests tell images apart by size, so
// most sizes used are not square.
std::string Png(int w, int h) {
  std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4, 180);
  std::string out;
  // The last argument is the row stride in bytes: a 6 pixel wide image has rows of 24.
  stbi_write_png_to_func(&AppendBytes, &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

// The error_code overload makes a file system error read as false instead of throwing out of a
// pump predicate.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

class ImageDownloaderTest : public NetFixture {
 protected:
  fs::path dir;
  std::vector<std::pair<int, engine::SpriteRef>> deliveries;  // (target tag, sprite)
  // The address identifies the target to Load and Cancel; the value equals the index and is what
  // deliveries records.
  int targets[4] = {0, 1, 2, 3};

  // Process id and test name keep parallel runs apart, and a leftover folder of the same name is
  // removed first. The folder itself is not created here, so tests that plant a file must create
  // it.
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("lunaveo_images_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    ImageDownloader::SetCacheDirectory(dir.string());
  }
  // Switches the downloader away before removing the folder; the other way round, a write still
  // under way could bring it back.
  void TearDown() override {
    ImageDownloader::SetCacheDirectory("");
    fs::remove_all(dir);
  }
  // A failed load also calls back, with a null sprite, so deliveries.size() counts answered loads
  // rather than successful ones.
  void LoadInto(int index, const std::string& url) {
    ImageDownloader::Load<int>(&targets[index], url, [this](int* target, const engine::SpriteRef& sprite) {
      deliveries.emplace_back(*target, sprite);
    });
  }
};

// The cache write runs behind the delivery; a folder let go of right after the delivery (a
// test's, removed at once) must not get it late.
TEST_F(ImageDownloaderTest, ACacheFolderLetGoOfGetsNoLateWrite) {
  server.SetReply("late.png", {200, Png(3, 3), "image/png"});
  LoadInto(0, server.Url("late.png"));
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 1; }));
  // Switched right after the delivery, while the write may still be running. Once this returns,
  // nothing may be written to the old folder.
  ImageDownloader::SetCacheDirectory((dir.string() + "-next"));
  fs::remove_all(dir);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // time for a straggling write
  EXPECT_FALSE(fs::exists(dir)) << "a write outlived the switch of the cache folder";
  EXPECT_FALSE(fs::exists(dir.string() + "-next"));
}

// The first load starts the download and the next two join its waiting list. Targets are asked for
// as 2, 0, 1 so that request order cannot be mistaken for index order.
TEST_F(ImageDownloaderTest, ThreeWaitingLoadsShareOneDownloadAndAreServedInOrder) {
  server.SetReply("head.png", {200, Png(6, 4), "image/png"});
  const std::string url = server.Url("head.png");
  LoadInto(2, url);
  LoadInto(0, url);
  LoadInto(1, url);
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 3; }));
  EXPECT_EQ(server.Count(), 1u);
  ASSERT_EQ(deliveries.size(), 3u);
  EXPECT_EQ(deliveries[0].first, 2);
  EXPECT_EQ(deliveries[1].first, 0);
  EXPECT_EQ(deliveries[2].first, 1);
  for (const auto& [tag, sprite] : deliveries) {
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->size(), glm::vec2(6, 4));
    EXPECT_EQ(sprite->pivot, glm::vec2(0.5f));
  }
  EXPECT_FALSE(ImageDownloader::Instance()->IsPending(url));
  // The download lands on disk, named by the address's MD5.
  const std::string path = ImageDownloader::CachePath(url);
  EXPECT_EQ(fs::path(path).filename().string(), ImageDownloader::Key(url));
  ASSERT_TRUE(PumpUntil([&] { return Exists(path); }));
  EXPECT_NE(ImageDownloader::Texture(ImageDownloader::Key(url)), nullptr);
}

TEST_F(ImageDownloaderTest, SecondLoadIsAnsweredFromMemoryWithoutDiskOrNetwork) {
  server.SetReply("a.png", {200, Png(3, 3), "image/png"});
  const std::string url = server.Url("a.png");
  LoadInto(0, url);
  // Waits for the file as well, so that the removal below does not meet a write still to come.
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 1 && Exists(ImageDownloader::CachePath(url)); }));
  fs::remove_all(dir);  // a disk read could no longer succeed
  LoadInto(1, url);
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 2; }));
  ASSERT_NE(deliveries[1].second, nullptr);
  EXPECT_EQ(server.Count(), 1u);
}

// Both waiting loads are called back with a null sprite, so callers do learn of the failure.
TEST_F(ImageDownloaderTest, NotFoundDeliversNothingAndWritesNoFile) {
  server.SetReply("missing.png", {404, "gone", "text/plain"});
  const std::string url = server.Url("missing.png");
  LoadInto(0, url);
  LoadInto(1, url);
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 2; }));
  EXPECT_EQ(deliveries[0].second, nullptr);
  EXPECT_EQ(deliveries[1].second, nullptr);
  StepFor(0.2);
  EXPECT_FALSE(Exists(ImageDownloader::CachePath(url)));
  EXPECT_FALSE(ImageDownloader::Instance()->IsCached(url));
}

// A 200 status is not enough: bytes that do not decode give a null sprite and are kept off the
// disk, so they cannot spoil a later load.
TEST_F(ImageDownloaderTest, UndecodableDownloadDeliversNothing) {
  server.SetReply("junk.png", {200, "<html>no</html>", "text/html"});
  const std::string url = server.Url("junk.png");
  LoadInto(0, url);
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 1; }));
  EXPECT_EQ(deliveries[0].second, nullptr);
  StepFor(0.2);
  EXPECT_FALSE(Exists(ImageDownloader::CachePath(url)));
}

// A load that meets a bad cache file gives up with a null sprite and deletes the file. It does not
// turn to the network itself; the next load finds no file and downloads.
TEST_F(ImageDownloaderTest, CorruptCacheFileIsDeletedAndTheNextLoadFetchesAgain) {
  server.SetReply("c.png", {200, Png(5, 2), "image/png"});
  const std::string url = server.Url("c.png");
  const std::string path = ImageDownloader::CachePath(url);
  fs::create_directories(dir);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the load looks for it.
  std::ofstream(path, std::ios::binary) << "truncated garbage";
  LoadInto(0, url);
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 1; }));
  EXPECT_EQ(deliveries[0].second, nullptr);
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(server.Count(), 0u);

  LoadInto(1, url);
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 2; }));
  ASSERT_NE(deliveries[1].second, nullptr);
  EXPECT_EQ(deliveries[1].second->size(), glm::vec2(5, 2));
  EXPECT_EQ(server.Count(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return Exists(path); }));
}

// The 2 by 7 size and the request count of zero together show that the sprite came from the
// planted file.
TEST_F(ImageDownloaderTest, AValidCacheFileIsUsedWithoutDownloading) {
  const std::string url = server.Url("disk.png");  // the server would answer 404
  fs::create_directories(dir);
  std::ofstream(ImageDownloader::CachePath(url), std::ios::binary) << Png(2, 7);
  LoadInto(0, url);
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 1; }));
  ASSERT_NE(deliveries[0].second, nullptr);
  EXPECT_EQ(deliveries[0].second->size(), glm::vec2(2, 7));
  EXPECT_EQ(server.Count(), 0u);
}

// Cancelling removes the listener and the waiting entry but leaves the transfer running. The test
// waits on IsCached because no delivery will come.
TEST_F(ImageDownloaderTest, CancellingTheOnlyTargetForgetsTheKeyButTheDownloadStillCaches) {
  server.SetReply("x.png", {200, Png(4, 4), "image/png"});
  const std::string url = server.Url("x.png");
  LoadInto(0, url);
  ImageDownloader::Cancel(url, &targets[0]);
  EXPECT_FALSE(ImageDownloader::Instance()->IsPending(url));
  ASSERT_TRUE(PumpUntil([&] { return ImageDownloader::Instance()->IsCached(url); }));
  EXPECT_TRUE(deliveries.empty());
}

// The list is 1, 2, 1, 3. Cancelling target 1 removes its first entry and leaves 2, 1, 3, so a
// target that loaded twice needs two cancels.
TEST_F(ImageDownloaderTest, CancelDropsOnlyTheFirstListenerOfThatTarget) {
  server.SetReply("y.png", {200, Png(4, 4), "image/png"});
  const std::string url = server.Url("y.png");
  LoadInto(1, url);
  LoadInto(2, url);
  LoadInto(1, url);
  LoadInto(3, url);
  ImageDownloader::Cancel(url, &targets[1]);
  ImageDownloader::Cancel("", &targets[2]);  // ignored
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 3; }));
  std::vector<int> order;
  for (const auto& d : deliveries) order.push_back(d.first);
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

TEST_F(ImageDownloaderTest, ReleaseForgetsTheTextureSoTheNextLoadReadsTheDisk) {
  server.SetReply("r.png", {200, Png(3, 2), "image/png"});
  const std::string url = server.Url("r.png");
  LoadInto(0, url);
  // Without the file on disk, the load after the release would go to the network and raise the
  // count to 2.
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 1 && Exists(ImageDownloader::CachePath(url)); }));
  const std::string key = ImageDownloader::Key(url);
  ImageDownloader::Release(url);
  EXPECT_FALSE(ImageDownloader::Instance()->IsCached(url));
  EXPECT_EQ(ImageDownloader::Texture(key), nullptr);
  LoadInto(1, url);
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 2; }));
  ASSERT_NE(deliveries[1].second, nullptr);
  EXPECT_EQ(server.Count(), 1u);  // from the file, not the network
}

// The two overloads differ in sizing: true takes the picture's own 12 by 9, while explicit numbers
// give 40 by 30 whatever the picture measures.
TEST_F(ImageDownloaderTest, LoadIntoAnImageSetsTheSpriteAndSize) {
  server.SetReply("i.png", {200, Png(12, 9), "image/png"});
  const std::string url = server.Url("i.png");
  auto make = [](const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->AddComponent<engine::RectTransform>();
    return go->AddComponent<engine::Image>();
  };
  auto* native = make("native");
  auto* fixed = make("fixed");
  ImageDownloader::Load(native, url, true);
  ImageDownloader::Load(fixed, url, 40.0f, 30.0f);
  ASSERT_TRUE(PumpUntil([&] { return native->sprite() != nullptr && fixed->sprite() != nullptr; }));
  EXPECT_EQ(native->rectTransform()->sizeDelta(), glm::vec2(12, 9));
  EXPECT_EQ(fixed->rectTransform()->sizeDelta(), glm::vec2(40, 30));
  EXPECT_EQ(native->sprite()->texture, std::string(ImageDownloader::kTexturePrefix) + ImageDownloader::Key(url));
}

// Unlike a failed download, an empty address brings no callback at all, so a caller must not wait
// for one.
TEST_F(ImageDownloaderTest, EmptyAddressIsIgnored) {
  LoadInto(0, "");
  StepFor(0.2);
  EXPECT_TRUE(deliveries.empty());
  EXPECT_EQ(server.Count(), 0u);
}

}  // namespace
