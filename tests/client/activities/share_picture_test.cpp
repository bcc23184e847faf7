// The share picture: a QR code of the invitation address pasted onto the share background,
// read back with ZXing; pastes that reach past the background; saved files that never collide.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "client/activities/ui_tool.h"
#include "client/util/time_utils.h"
#include "engine/http/image_decoder.h"
#include "engine/render/picture.h"
#include "engine/ui/rich_text.h"

namespace {

using Com::Invite::UITool;

engine::Picture Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  engine::Picture p{w, h, {}};
  for (int i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), {r, g, b, 255});
  return p;
}

const uint8_t* Pixel(const engine::Picture& p, int x, int rowFromTop) {
  return &p.rgba[(static_cast<size_t>(rowFromTop) * p.width + x) * 4];
}

std::string Decode(const engine::Picture& p) {
  const ZXing::ImageView view(p.rgba.data(), p.width, p.height, ZXing::ImageFormat::RGBX);
  const auto result = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
  return result.isValid() ? result.text() : std::string();
}

TEST(SharePicture, DecodesBackToTheInvitationAddressAfterTheSpriteRoundTripAndResampling) {
  const std::string url = "http://127.0.0.1:8080/invite/1234567";
  // As the share page does it: the code becomes a sprite, its pixels are copied back out,
  // resampled to 180 x 180 and pasted with the avatar onto the background.
  const engine::SpriteRef sprite = UITool::MakeSprite("test-qr", UITool::GetQRCode2D(url, 256, 256));
  ASSERT_NE(sprite, nullptr);
  const engine::Picture copied = UITool::CopySprie2Texture(sprite);
  ASSERT_EQ(copied.width, 256);
  const engine::Picture qr = UITool::ScaleTexture(copied, 180, 180);
  const engine::Picture share = UITool::CreateShareImage(Solid(1080, 1920, 255, 106, 77), Solid(185, 185, 30, 30, 200),
                                                        {0, 300}, qr, {0, -200});
  ASSERT_EQ(share.width, 1080);
  ASSERT_EQ(share.height, 1920);
  EXPECT_EQ(Decode(share), url);
  // Local (0, -200) is pixel (540, 760) from the bottom: row 1920 - 760 from the top holds the
  // code's centre; its white quiet zone starts 90 pixels up and left of it, the background
  // (green 106) just outside.
  EXPECT_EQ(Pixel(share, 540 - 90 + 3, 1920 - 760 - 90 + 3)[1], 255);
  EXPECT_EQ(Pixel(share, 540 - 90 - 3, 1920 - 760 - 90 + 3)[1], 106);
  EXPECT_EQ(Pixel(share, 540 - 90 + 3, 1920 - 760 - 90 - 3)[1], 106);
  // The avatar's centre: local (0, 300) is row 1920 - 1260 from the top.
  EXPECT_EQ(Pixel(share, 540, 1920 - 1260)[2], 200);
}

TEST(SharePicture, PastesReachingPastTheBackgroundAreClippedToIt) {
  const engine::Picture bg = Solid(100, 100, 0, 0, 0);
  // Centred at local (-540 + 5, -960 + 5): pixel (5, 5) from the bottom, a 40-wide square
  // that hangs 15 pixels off the left and the bottom edge.
  const engine::Picture out = UITool::CreateShareImage(bg, Solid(40, 40, 255, 0, 0), {-535, -955}, {}, {0, 0});
  ASSERT_EQ(out.width, 100);
  ASSERT_EQ(out.rgba.size(), bg.rgba.size());
  EXPECT_EQ(Pixel(out, 0, 99)[0], 255);   // the bottom-left corner is covered
  EXPECT_EQ(Pixel(out, 24, 75)[0], 255);  // the square's far corner inside
  EXPECT_EQ(Pixel(out, 25, 75)[0], 0);    // just right of it untouched
  EXPECT_EQ(Pixel(out, 24, 74)[0], 0);    // just above it untouched
  // Entirely outside: the background comes back as it was.
  const engine::Picture away = UITool::CreateShareImage(bg, Solid(40, 40, 255, 0, 0), {900, 900}, {}, {0, 0});
  EXPECT_EQ(away.rgba, bg.rgba);
}

TEST(SharePicture, NoCodeForATextTooLongOrASizeOfNothing) {
  EXPECT_EQ(UITool::GetQRCode2D(std::string(5000, 'x'), 256, 256).width, 0);
  EXPECT_EQ(UITool::GetQRCode2D("http://a.test/", 0, 256).rgba.size(), 0u);
  // Smaller than the modules: one pixel a module still, the code cut to the picture.
  const engine::Picture tiny = UITool::GetQRCode2D("http://a.test/", 20, 20);
  EXPECT_EQ(tiny.width, 20);
  EXPECT_EQ(tiny.rgba.size(), 20u * 20u * 4u);
  EXPECT_EQ(UITool::ScaleTexture(engine::Picture{}, 10, 10).width, 0);
  EXPECT_EQ(UITool::CreateShareImage(engine::Picture{}, tiny, {0, 0}, tiny, {0, 0}).width, 0);
}

class SavedPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("lunaveo-pictures-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    ::setenv("XDG_PICTURES_DIR", dir_.c_str(), 1);
    // One second for every save: the names of the moment are all alike.
    TimeUtils::SetClock([] { return std::chrono::system_clock::time_point(std::chrono::seconds(1767225600)); });
  }
  void TearDown() override {
    TimeUtils::SetClock(nullptr);
    ::unsetenv("XDG_PICTURES_DIR");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(SavedPictures, SavesInTheSameSecondGetTheirOwnFilesAndReadBackAsWritten) {
  const engine::Picture qr = UITool::GetQRCode2D("http://example.test/invite/9", 256, 256);
  std::set<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    const std::string path = UITool::SaveTexture2Local(qr);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).parent_path(), dir_ / "Game");
    paths.insert(path);
  }
  EXPECT_EQ(paths.size(), 3u);
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto decoded = engine::DecodeImage(bytes);
    ASSERT_NE(decoded, nullptr);
    engine::Picture back{decoded->width, decoded->height, decoded->rgba};
    EXPECT_EQ(Decode(back), "http://example.test/invite/9");
  }
}

TEST(RichTextEscape, ServerNamesShowTheirMarkupAsTyped) {
  const std::string name = "<color=#FF0000>小明</color><b>x";
  const auto runs = engine::RichText::Parse(engine::RichText::Escape(name));
  std::u32string shown;
  for (const auto& run : runs) {
    EXPECT_FALSE(run.color.has_value());
    EXPECT_FALSE(run.bold);
    for (char32_t c : run.text) {
      if (c != U'\u200B') shown.push_back(c);
    }
  }
  EXPECT_EQ(shown, U"<color=#FF0000>小明</color><b>x");
  EXPECT_EQ(engine::RichText::Escape("王小明"), "王小明");
}

}  // namespace
