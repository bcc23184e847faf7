/*
 * Checks the parser that splits marked-up text into runs, each with its text, a bold flag and an
 * optional size and colour. A table pairs inputs with the runs they should give, including
 * malformed tags that stay visible as text. The other tests turn markup off, escape a string
 * before it is put inside markup, and strip the tags.
 */
#include "engine/ui/rich_text.h"
#include "engine/render/font.h"

#include <gtest/gtest.h>

namespace {

using engine::RichText;

std::string Utf8(const std::u32string& s) { return engine::EncodeUtf8(s); }

struct RunExpect {
  std::string text;
  bool bold;
  float size;  // 0 = none
  std::string color;  // "" = none, else "#RRGGBBAA"
};

// Writes a colour in the table's form. Adding 0.5 rounds to the nearest step, since the cast alone
// cuts downwards and could turn 128 / 255 into 7F. The buffer has room for the ten bytes needed
// while channels stay within 0 to 1.
std::string ColorText(const std::optional<glm::vec4>& c) {
  if (!c) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", int((*c).r * 255 + 0.5f), int((*c).g * 255 + 0.5f),
                int((*c).b * 255 + 0.5f), int((*c).a * 255 + 0.5f));
  return buf;
}

// One table row; its name goes into the failure messages, as the cases share one loop.
struct ParseCase {
  const char* name;
  std::string input;
  std::vector<RunExpect> runs;
};

TEST(RichTextTest, ParseTable) {
  const std::vector<ParseCase> cases = {
      {"plain", "积分：100", {{"积分：100", false, 0, ""}}},
      {"bold", "a<b>b</b>c", {{"a", false, 0, ""}, {"b", true, 0, ""}, {"c", false, 0, ""}}},
      {"size and colour nest",
       "<size=40><color=#FF0000>+0.30</color>元</size>",
       {{"+0.30", false, 40, "#FF0000FF"}, {"元", false, 40, ""}}},
      {"colour with alpha", "<color=#11223380>x</color>", {{"x", false, 0, "#11223380"}}},
      {"line break kept", "a\nb", {{"a\nb", false, 0, ""}}},
      {"unknown tag shown", "<i>x</i>", {{"<i>x</i>", false, 0, ""}}},
      {"bad colour shown", "<color=#GG0000>x</color>", {{"<color=#GG0000>x</color>", false, 0, ""}}},
      {"stray close shown", "x</b>", {{"x</b>", false, 0, ""}}},
      {"unterminated tag shown", "a<size=3", {{"a<size=3", false, 0, ""}}},
      {"open tag runs to the end", "<b>xy", {{"xy", true, 0, ""}}},
      {"zero size refused", "<size=0>x</size>", {{"<size=0>x</size>", false, 0, ""}}},
      {"noparse shows markup as typed", "<b>a<noparse><color=red>b</b></noparse>c</b>",
       {{"a<color=red>b</b>c", true, 0, ""}}},
      {"unclosed noparse runs to the end", "x<noparse><b>y", {{"x<b>y", false, 0, ""}}},
  };
  for (const auto& c : cases) {
    const auto runs = RichText::Parse(c.input);
    // This must stop the test on a mismatch, because the loop below indexes both lists by the
    // parsed count.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(Utf8(runs[i].text), c.runs[i].text) << c.name << " run " << i;
      EXPECT_EQ(runs[i].bold, c.runs[i].bold) << c.name << " run " << i;
      // A run without a size reads as 0, which no tag can produce because a zero size is refused.
      EXPECT_EQ(runs[i].size.value_or(0), c.runs[i].size) << c.name << " run " << i;
      EXPECT_EQ(ColorText(runs[i].color), c.runs[i].color) << c.name << " run " << i;
    }
  }
}

TEST(RichTextTest, MarkupIsLiteralWhenRichTextIsOff) {
  auto runs = RichText::Parse("<b>x</b>", false);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Utf8(runs[0].text), "<b>x</b>");
  EXPECT_FALSE(runs[0].bold);
}

// A name from the server cannot style itself nor end the colour it is shown in.
TEST(RichTextTest, EscapedTextStaysInsideItsMarkupAsTyped) {
  // The name includes a closing noparse tag, so escaping must hold even against the tag that ends
  // literal text.
  const std::string name = "</color><b>坏</b><noparse>x</noparse>";
  const auto runs = RichText::Parse("<color=#FE256E>" + RichText::Escape(name) + "</color>!");
  // Two runs show that the colour ended at the outer closing tag: the whole name is inside it and
  // the "!" is outside.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(Utf8(runs[0].text), name);
  EXPECT_FALSE(runs[0].bold);
  EXPECT_EQ(ColorText(runs[0].color), "#FE256EFF");
  EXPECT_EQ(Utf8(runs[1].text), "!");
  // Text with no markup in it comes back unchanged.
  EXPECT_EQ(RichText::Escape("游客"), "游客");
}

TEST(RichTextTest, StripTags) {
  EXPECT_EQ(RichText::StripTags("<b>恭喜</b><color=#FFE400>获得</color>"), "恭喜获得");
}

}  // namespace
