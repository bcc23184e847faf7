// The native part's text-to-picture call: what it draws, how it wraps, and what it answers
// across the bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/http/image_decoder.h"
#include "engine/platform/edit_text_util.h"
#include "engine/platform/headless_native_part.h"
#include "engine/platform/native_bridge.h"
#include "engine/render/font.h"

namespace {

using engine::EditTextUtil;
using engine::TextPictureStyle;

// Turns the call's PNG bytes back into pixels. Null means no picture was made, so callers assert
// before they read; bytes that fail to decode are only recorded as a failure here and do not stop
// the caller.
std::shared_ptr<engine::DecodedImage> Picture(const std::string& text, const TextPictureStyle& style) {
  auto png = EditTextUtil::GetStringPicture(text, style);
  if (!png) return nullptr;
  auto image = engine::DecodeImage(*png);
  EXPECT_TRUE(image && image->Valid()) << "the bytes are a PNG";
  return image;
}

class EditTextUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, which is why the bodies use
    // Font::Default() without checking it.
    if (!engine::Font::Default()) GTEST_SKIP() << "no CJK font installed";
  }
};

TEST_F(EditTextUtilTest, DrawsTheTextInItsColourOnClearGroundAndWrapsAtTheWidth) {
  // The style below sets only the colour, so the height check holds only while the style's default
  // size is this 54.
  const float line = engine::Font::Default()->LineHeight(54);
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "字";
  struct Case {
    const char* name;
    std::string text;
    int lines;
  };
  const Case cases[] = {
      {"one word", "你好", 1},
      {"line breaks", "第一行\n第二行\n第三行", 3},
      // 30 ideographs of about 54 px each pass 660 px twice.
      {"wrapped", thirty, 3},
  };
  TextPictureStyle style;
  style.r = 200;
  style.g = 20;
  style.b = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = Picture(c.text, style);
    ASSERT_TRUE(image);
    EXPECT_LE(image->width, 660);
    // The picture's height is whole pixels while the line height is a float, hence the one pixel
    // of slack.
    EXPECT_NEAR(image->height, line * static_cast<float>(c.lines), 1.0f);
    size_t inked = 0, clear = 0;
    for (size_t i = 0; i < image->rgba.size(); i += 4) {
      const uint8_t a = image->rgba[i + 3];
      if (a == 0) {
        ++clear;
        continue;
      }
      ++inked;
      // Partly covered edge pixels must match too: coverage goes into alpha alone and the colour
      // is not premultiplied.
      EXPECT_EQ(image->rgba[i], 200);
      EXPECT_EQ(image->rgba[i + 1], 20);
      EXPECT_EQ(image->rgba[i + 2], 40);
      // Stops at the first wrong pixel, so that one bad colour does not report thousands of
      // failures.
      if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(inked, 100u) << "the glyphs are drawn";
    EXPECT_GT(clear, inked) << "the ground stays clear";
  }
  style.maxWidth = 0;
  auto unwrapped = Picture(cases[2].text, style);
  ASSERT_TRUE(unwrapped);
  // 30 ideographs of about 54 px make about 1620 px on one line, well over the 660 px limit and
  // this bound.
  EXPECT_GT(unwrapped->width, 1500) << "no width, no wrapping";
  EXPECT_FALSE(EditTextUtil::GetStringPicture("", style)) << "an empty text has no picture";
}

TEST_F(EditTextUtilTest, TheBridgeCallAnswersPngBytesOrNothing) {
  engine::NativeBridge::Install(std::make_shared<engine::HeadlessNativePart>());
  // The arguments go by position: text, font file, size, red, green, blue, alpha and the width to
  // wrap at.
  auto bytes = engine::NativeBridge::CallStatic(EditTextUtil::kClass, "getStringPicture",
                                                {"好", "", 54, 0, 0, 0, 128, 660});
  ASSERT_FALSE(bytes.IsNull());
  auto image = engine::DecodeImage(bytes.AsString());
  ASSERT_TRUE(image && image->Valid());
  const uint8_t strongest = [&] {
    uint8_t a = 0;
    // Starts at byte 3 and steps by 4, so it reads only alpha. A fully covered pixel has 128 here,
    // not 255.
    for (size_t i = 3; i < image->rgba.size(); i += 4) a = std::max(a, image->rgba[i]);
    return a;
  }();
  EXPECT_EQ(strongest, 128) << "alpha 128 caps the coverage";
  EXPECT_TRUE(engine::NativeBridge::CallStatic(EditTextUtil::kClass, "getStringPicture", {"", "", 54, 0, 0, 0, 255, 660})
                  .IsNull());
  // A font file that cannot be read falls back to the UI's font.
  EXPECT_FALSE(engine::NativeBridge::CallStatic(EditTextUtil::kClass, "getStringPicture",
                                                {"好", "/no/such/font.ttf", 54, 0, 0, 0, 255, 660})
                   .IsNull());
  // Too few arguments throw, whereas an empty text gives a null value; callers have to tell the
  // two apart.
  EXPECT_THROW(engine::NativeBridge::CallStatic(EditTextUtil::kClass, "getStringPicture", {"好"}),
               engine::NativeBridgeError);
}

}  // namespace
