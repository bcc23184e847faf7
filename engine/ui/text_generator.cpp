/*
 * Breaks rich text into lines and gives each glyph a pen position. Layout flattens the parsed runs
 * into one list of styled characters, cuts that list into index ranges at newlines and wrap
 * points, places the glyphs line by line from the top, and finally shifts whole lines for
 * alignment. The two preferred-size functions run the same Layout with changed limits, so
 * measuring and drawing follow the same breaking rules.
 */
#include "engine/ui/text_generator.h"

#include "engine/render/font.h"

#include <algorithm>

namespace engine {

namespace {

// Characters that allow a line break beside them without a space. The ranges take in kana and
// full-width forms as well as ideographs.
bool IsIdeograph(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}

// A few closing marks must not start a line.
bool NoLineStart(char32_t c) {
  static constexpr char32_t kMarks[] = {U'，', U'。', U'！', U'？', U'：', U'；', U'、', U'）',
                                        U'」', U'』', U'》', U',', U'.', U'!', U'?', U':', U';', U')'};
  return std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks);
}

// One character with its run's style already resolved, so lines can be cut at any index without
// going back to the runs.
struct Pending {
  char32_t cp;
  float size;
  bool bold;
  glm::vec4 color;
};

}  // namespace

TextLayout TextGenerator::Layout(const std::string& text, const TextSettings& s) {
  TextLayout out;
  std::shared_ptr<Font> regular = s.font ? s.font : Font::Default(false);
  // A font given by the caller serves both faces; the separate bold default is used just when none
  // is given.
  std::shared_ptr<Font> bold = s.font ? s.font : Font::Default(true);
  if (!regular) return out;
  if (!bold) bold = regular;

  std::vector<Pending> chars;
  for (const auto& run : RichText::Parse(text, s.richText)) {
    const float size = run.size.value_or(s.fontSize);
    const glm::vec4 color = run.color.value_or(s.color);
    for (char32_t c : run.text) {
      // Dropped so that a "\r\n" pair counts as one line break.
      if (c == U'\r') continue;
      chars.push_back(Pending{c, size, run.bold, color});
    }
  }

  const float maxWidth = (s.wrap && s.extents.x > 0) ? s.extents.x : 0;
  auto advanceOf = [&](const Pending& p) {
    const Font& f = p.bold ? *bold : *regular;
    return f.Advance(p.cp, p.size);
  };

  // Split into lines of indices [begin, end).
  struct Span {
    size_t begin, end;
  };
  std::vector<Span> spans;
  size_t lineStart = 0;
  float width = 0;
  size_t lastBreak = SIZE_MAX;  // a line may end just before this index
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i].cp;
    if (c == U'\n') {
      spans.push_back({lineStart, i});
      lineStart = i + 1;
      width = 0;
      lastBreak = SIZE_MAX;
      continue;
    }
    if (i > lineStart) {
      const char32_t prev = chars[i - 1].cp;
      // After a space any character may start a line, even a closing mark. Next to an ideograph
      // the mark rule holds: "中文，" may break before 文 but not before the comma.
      if (prev == U' ' || ((IsIdeograph(c) || IsIdeograph(prev)) && !NoLineStart(c) && c != U' ')) {
        lastBreak = i;
      }
    }
    const float a = advanceOf(chars[i]);
    // Spaces don't trigger a wrap, so they may hang past the edge. The last condition keeps at
    // least one character on a line, even when it is wider than the box.
    if (maxWidth > 0 && c != U' ' && width + a > maxWidth + 0.01f && i > lineStart) {
      // Without a break point the word itself is split at the character that did not fit.
      size_t cut = (lastBreak != SIZE_MAX && lastBreak > lineStart) ? lastBreak : i;
      spans.push_back({lineStart, cut});
      lineStart = cut;
      // Spaces at a wrap point belong to neither line.
      while (lineStart < chars.size() && chars[lineStart].cp == U' ') ++lineStart;
      width = 0;
      lastBreak = SIZE_MAX;
      // Measure the carried-over characters again as the start of the new line.
      i = lineStart - 1;
      continue;
    }
    width += a;
  }
  // Runs for empty text as well, so that yields one empty line, and a closing newline adds an
  // empty last line.
  spans.push_back({lineStart, chars.size()});

  float y = 0;
  for (const auto& span : spans) {
    TextLine line;
    float maxSize = 0;
    size_t end = span.end;
    // Trailing spaces take no room in the line's measured width.
    size_t visibleEnd = end;
    while (visibleEnd > span.begin && chars[visibleEnd - 1].cp == U' ') --visibleEnd;
    for (size_t k = span.begin; k < end; ++k) maxSize = std::max(maxSize, chars[k].size);
    // An empty line has no glyph to take a size from, so it gets the height of the base font size.
    if (maxSize == 0) maxSize = s.fontSize;
    line.height = regular->LineHeight(maxSize) * s.lineSpacing;
    line.ascent = regular->Ascender(maxSize);
    line.firstGlyph = out.glyphs.size();
    float x = 0;
    for (size_t k = span.begin; k < end; ++k) {
      PlacedGlyph g;
      g.codePoint = chars[k].cp;
      g.size = chars[k].size;
      g.bold = chars[k].bold;
      g.color = chars[k].color;
      g.advance = advanceOf(chars[k]);
      g.pen = {x, y + line.ascent};
      x += g.advance;
      if (k + 1 == visibleEnd) line.width = x;
      out.glyphs.push_back(g);
    }
    line.glyphCount = out.glyphs.size() - line.firstGlyph;
    y += line.height;
    out.lines.push_back(line);
    out.size.x = std::max(out.size.x, line.width);
  }
  out.size.y = y;

  // Alignment moves whole lines inside the rectangle.
  const int a = static_cast<int>(s.alignment);
  // Relies on TextAnchor being numbered row by row, three to a row: 4 gives column 1 and row 1,
  // centred both ways.
  const int col = a % 3, row = a / 3;
  const float boxW = s.extents.x > 0 ? s.extents.x : out.size.x;
  const float boxH = s.extents.y > 0 ? s.extents.y : out.size.y;
  const float dy = row == 0 ? 0 : row == 1 ? (boxH - out.size.y) / 2 : boxH - out.size.y;
  for (const auto& line : out.lines) {
    // A centred line of width 40 in a box of 100 moves by 30. A line wider than the box gets a
    // negative shift and sticks out on both sides.
    const float dx = col == 0 ? 0 : col == 1 ? (boxW - line.width) / 2 : boxW - line.width;
    for (size_t k = 0; k < line.glyphCount; ++k) {
      out.glyphs[line.firstGlyph + k].pen += glm::vec2(dx, dy);
    }
  }
  return out;
}

float TextGenerator::PreferredWidth(const std::string& text, const TextSettings& settings) {
  TextSettings s = settings;
  // Without wrapping, the widest line between newlines decides the result.
  s.wrap = false;
  s.extents = {0, 0};
  return Layout(text, s).size.x;
}

float TextGenerator::PreferredHeight(const std::string& text, const TextSettings& settings) {
  TextSettings s = settings;
  // The width is kept because it sets the wrapping; a width of 0 means no wrapping at all.
  s.extents.y = 0;
  return Layout(text, s).size.y;
}

}  // namespace engine
