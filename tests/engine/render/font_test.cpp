/*
 * Checks the font class against the installed CJK face, covering glyph lookup, metrics, bold,
 * rasterizing and failed loads, and then the UTF-8 helpers that turn bytes into code points and
 * back. Measurements are compared with each other or with the em size, so few exact numbers depend
 * on the font.
 */
#include "engine/render/font.h"

#include <gtest/gtest.h>

namespace {

using engine::Font;

TEST(FontTest, DefaultFontIsTheSimplifiedChineseFace) {
  auto font = Font::Default();
  ASSERT_NE(font, nullptr) << "fonts-noto-cjk missing";
  EXPECT_TRUE(font->HasGlyph(U'红'));
  EXPECT_TRUE(font->HasGlyph(U'A'));
}

TEST(FontTest, ChineseMetricsAreStableAndScaleLinearly) {
  auto font = Font::Default();
  ASSERT_NE(font, nullptr);
  const float at20 = font->Advance(U'红', 20);
  EXPECT_GT(at20, 0);
  // CJK ideographs are full-width: one em.
  EXPECT_NEAR(at20, 20.0f, 0.01f);
  EXPECT_FLOAT_EQ(font->Advance(U'红', 40), 2 * at20);
  EXPECT_FLOAT_EQ(font->Advance(U'红', 20), at20);  // cached value equals the first
  // Latin letters are narrower than ideographs; 'i' narrower than 'W'.
  EXPECT_LT(font->Advance(U'i', 20), font->Advance(U'W', 20));
  EXPECT_LT(font->Advance(U'W', 20), at20 * 1.01f);
  EXPECT_GT(font->LineHeight(20), font->Ascender(20));
  EXPECT_LT(font->Descender(20), 0);
}

TEST(FontTest, BoldIsWiderForLatin) {
  auto regular = Font::Default(false);
  auto bold = Font::Default(true);
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(bold, nullptr);
  float r = 0, b = 0;
  // Summed over the whole string, since single characters need not be wider in bold.
  for (char32_t c : std::u32string(U"Lunaveo 2026")) {
    r += regular->Advance(c, 24);
    b += bold->Advance(c, 24);
  }
  EXPECT_GT(b, r);
}

TEST(FontTest, RasterizeGivesCoverage) {
  auto font = Font::Default();
  ASSERT_NE(font, nullptr);
  auto g = font->Rasterize(U'元', 32);
  ASSERT_GT(g.width, 10);
  ASSERT_GT(g.height, 10);
  int lit = 0;
  // Counts pixels more than half covered; an empty or very faint bitmap would fail.
  for (auto p : g.pixels) lit += p > 128;
  EXPECT_GT(lit, 20);
  // Size zero gives an empty bitmap, not a failure.
  EXPECT_EQ(font->Rasterize(U'元', 0).width, 0);
}

TEST(FontTest, MissingFileLoadsNothing) {
  EXPECT_EQ(Font::Load("/nonexistent/font.ttf", 0), nullptr);
  // A face index the collection does not have gives null, just as a missing file does.
  EXPECT_EQ(Font::Load("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 999), nullptr);
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::u32string expected;
};

TEST(Utf8Test, DecodeTable) {
  // The number of replacement characters matters: a truncated sequence gives one for each byte,
  // while an overlong form or a surrogate gives one for the whole sequence. The literal "a\x80"
  // "b" is split because b would otherwise be read as another hex digit.
  const std::vector<Utf8Case> cases = {
      {"ascii", "ab", U"ab"},
      {"chinese", "红包券", U"红包券"},
      {"four-byte", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"lone continuation", "a\x80" "b", U"a\uFFFDb"},
      {"truncated sequence", "a\xE7\xBA", U"a\uFFFD\uFFFD"},
      {"overlong slash", "\xC0\xAF", U"\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::DecodeUtf8(c.bytes), c.expected) << c.name;
  }
  EXPECT_EQ(engine::EncodeUtf8(U"积分：12元\U0001F600"), "积分：12元\xF0\x9F\x98\x80");
}

}  // namespace
