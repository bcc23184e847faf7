// TextGenerator: lays styled runs out into lines and glyph positions with real font metrics.
//
// The same code serves layout (preferred sizes, content fitting) and drawing (the text
// graphic's quads), so what layout measured is exactly what gets drawn. Lines break at an
// explicit "\n", and when wrapping, at spaces or between ideographs (Chinese has no spaces).
#pragma once

#include "engine/ui/rich_text.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

namespace engine {

class Font;

// Where the block of lines sits in its rectangle (Unity's TextAnchor order).
enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

struct TextSettings {
  std::shared_ptr<Font> font;      // none: the default UI font
  float fontSize = 14;
  float lineSpacing = 1;
  bool richText = true;
  bool wrap = true;                // false: lines run past the rectangle's width
  TextAnchor alignment = TextAnchor::UpperLeft;
  glm::vec4 color{1};
  glm::vec2 extents{0};            // the rectangle's size; width 0 = unlimited
};

struct PlacedGlyph {
  char32_t codePoint = 0;
  glm::vec2 pen{0};  // baseline start, relative to the rectangle's upper-left, y downwards
  float size = 0;
  float advance = 0;
  bool bold = false;
  glm::vec4 color{1};
};

struct TextLine {
  float width = 0;
  float height = 0;
  float ascent = 0;
  size_t firstGlyph = 0;
  size_t glyphCount = 0;
};

struct TextLayout {
  std::vector<TextLine> lines;
  std::vector<PlacedGlyph> glyphs;
  glm::vec2 size{0};  // widest line, sum of line heights
};

class TextGenerator {
 public:
  static TextLayout Layout(const std::string& text, const TextSettings& settings);
  // Width with no wrapping, and height when wrapped at the settings' width.
  static float PreferredWidth(const std::string& text, const TextSettings& settings);
  static float PreferredHeight(const std::string& text, const TextSettings& settings);
};

}  // namespace engine
