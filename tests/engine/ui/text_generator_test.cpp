/*
 * Checks how text is broken into lines, measured and placed in a box. Each test passes a string
 * with a font size and extents, then reads the lines, glyphs or sizes that come back. Expected
 * widths for Chinese text follow from the font size, one em per character, while the width of a
 * Latin word is measured first and then used as the limit.
 */
#include "engine/ui/text_generator.h"
#include "engine/render/font.h"

#include <gtest/gtest.h>

namespace {

using engine::TextGenerator;
using engine::TextSettings;

// A width of 0 leaves the text unwrapped: the seventeen-character string below stays on one line.
// The height stays 0 unless a test sets it.
TextSettings Settings(float size, float width = 0) {
  TextSettings s;
  s.fontSize = size;
  s.extents = {width, 0};
  return s;
}

TEST(TextGeneratorTest, ChineseStringMetricsAreStableAndNonZero) {
  const std::string text = "今天加体力机会已用完，明天再来吧。";
  const auto a = TextGenerator::Layout(text, Settings(30));
  const auto b = TextGenerator::Layout(text, Settings(30));
  ASSERT_EQ(a.lines.size(), 1u);
  EXPECT_GT(a.size.x, 0);
  EXPECT_GT(a.size.y, 0);
  EXPECT_EQ(a.size, b.size);
  // Seventeen full-width characters at 30 px: one em each.
  EXPECT_NEAR(a.size.x, 17 * 30.0f, 0.5f);
}

TEST(TextGeneratorTest, ChineseWrapsBetweenIdeographs) {
  // Room for four ideographs per line.
  const auto layout = TextGenerator::Layout("积分不足继续玩游戏", Settings(20, 80));
  // At 20 px a width of 80 holds four characters, so nine of them split 4 + 4 + 1.
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[0].glyphCount, 4u);
  EXPECT_EQ(layout.lines[1].glyphCount, 4u);
  EXPECT_EQ(layout.lines[2].glyphCount, 1u);
  for (const auto& l : layout.lines) EXPECT_LE(l.width, 80.01f);
}

TEST(TextGeneratorTest, PunctuationDoesNotStartALine) {
  // Four ideographs fit; the comma after them must stay on the first line's break side.
  const auto layout = TextGenerator::Layout("一二三四，五", Settings(20, 80));
  // The line count is left open: the comma may stay on the first line or take an ideograph down
  // with it, as long as it does not come first.
  ASSERT_GE(layout.lines.size(), 2u);
  const auto& second = layout.glyphs[layout.lines[1].firstGlyph];
  EXPECT_NE(second.codePoint, U'，');
}

TEST(TextGeneratorTest, LatinWrapsAtSpacesAndDropsThem) {
  auto s = Settings(20);
  const float oneWord = TextGenerator::PreferredWidth("Server", s);
  // Wide enough for one word but not for two, so the break has to fall at the space.
  s.extents.x = oneWord + 5;
  const auto layout = TextGenerator::Layout("Server Server", s);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.glyphs[layout.lines[1].firstGlyph].codePoint, U'S');
  // The first line measures as the bare word, so the space at the break adds no width.
  EXPECT_NEAR(layout.lines[0].width, oneWord, 0.01f);
}

TEST(TextGeneratorTest, PreferredSizesFollowMarkup) {
  const auto s = Settings(20);
  const float plain = TextGenerator::PreferredWidth("元元", s);
  EXPECT_NEAR(TextGenerator::PreferredWidth("<size=40>元元</size>", s), 2 * plain, 0.5f);
  EXPECT_NEAR(TextGenerator::PreferredWidth("<color=#FF0000>元元</color>", s), plain, 0.01f);
  const float one = TextGenerator::PreferredHeight("a", s);
  EXPECT_NEAR(TextGenerator::PreferredHeight("a\nb", s), 2 * one, 0.01f);
  // Doubling the font size should about double the height; 1.9 leaves some slack.
  EXPECT_GT(TextGenerator::PreferredHeight("<size=40>a</size>", s), one * 1.9f);
}

TEST(TextGeneratorTest, AlignmentMovesLinesInTheBox) {
  TextSettings s = Settings(20, 200);
  s.extents.y = 100;
  s.alignment = engine::TextAnchor::MiddleCenter;
  const auto layout = TextGenerator::Layout("元", s);
  ASSERT_EQ(layout.glyphs.size(), 1u);
  // A 20 px glyph in a 200 px box starts at 90 when centred and at 180 when aligned right.
  EXPECT_NEAR(layout.glyphs[0].pen.x, (200 - 20) / 2.0f, 0.01f);
  s.alignment = engine::TextAnchor::LowerRight;
  const auto lr = TextGenerator::Layout("元", s);
  EXPECT_NEAR(lr.glyphs[0].pen.x, 180, 0.01f);
  // Pen y grows downwards here, so the lower alignment gives the larger value.
  EXPECT_GT(lr.glyphs[0].pen.y, layout.glyphs[0].pen.y);
}

// Empty text still yields one line entry, of zero width.
TEST(TextGeneratorTest, EmptyTextHasOneEmptyLine) {
  const auto layout = TextGenerator::Layout("", Settings(20));
  EXPECT_EQ(layout.size.x, 0);
  EXPECT_EQ(layout.lines.size(), 1u);
}

}  // namespace
