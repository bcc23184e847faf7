/*
 * Turns a string into a PNG in two passes: the first gives each character a pen position and a
 * line, the second draws the glyphs into an RGBA buffer sized from that layout. The bridge method
 * unpacks its eight arguments into a style and calls the same function that C++ callers use. No
 * state is kept between calls.
 */
#include "engine/platform/edit_text_util.h"

#include "engine/platform/native_bridge.h"
#include "engine/render/font.h"
#include "engine/render/picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

struct PlacedGlyph {
  char32_t codePoint;
  float x;   // pen position on its line
  int line;
};

const NativeValue& Arg(const NativeArgs& args, size_t i) {
  if (i >= args.size()) throw NativeBridgeError("getStringPicture: argument " + std::to_string(i) + " missing");
  return args[i];
}

uint8_t Channel(const NativeArgs& args, size_t i) {
  // Clamping comes before the narrowing cast, which would otherwise wrap: 300 becomes 255 here,
  // not 44, and -5 becomes 0.
  return static_cast<uint8_t>(std::clamp<int64_t>(Arg(args, i).AsInt(), 0, 255));
}

}  // namespace

std::optional<std::string> EditTextUtil::GetStringPicture(const std::string& text, const TextPictureStyle& style) {
  if (text.empty() || style.size <= 0) return std::nullopt;
  std::shared_ptr<Font> font = style.font.empty() ? nullptr : Font::Load(style.font, 0);
  if (!font) font = Font::Default();
  // Reached with null only when neither the named font nor the default one could be had.
  if (!font) return std::nullopt;
  const float px = static_cast<float>(style.size);

  // Lay the glyphs out on lines first, so the picture is exactly as wide as its widest line.
  std::vector<PlacedGlyph> glyphs;
  float pen = 0, widest = 0;
  int line = 0;
  char32_t previous = 0;
  for (char32_t c : DecodeUtf8(text)) {
    if (c == U'\n') {
      widest = std::max(widest, pen);
      pen = 0;
      ++line;
      previous = 0;
      continue;
    }
    const float kern = previous ? font->Kerning(previous, c, px) : 0;
    const float advance = font->Advance(c, px);
    if (style.maxWidth > 0 && pen > 0 && pen + kern + advance > static_cast<float>(style.maxWidth)) {
      widest = std::max(widest, pen);
      pen = 0;
      ++line;
    } else {
      pen += kern;
    }
    glyphs.push_back({c, pen, line});
    pen += advance;
    previous = c;
  }
  widest = std::max(widest, pen);
  const float lineHeight = font->LineHeight(px);
  // A text of nothing but line breaks has no width, so the floor of 1 still gives the encoder a
  // valid picture.
  const int width = std::max(1, static_cast<int>(std::ceil(widest)));
  const int height = std::max(1, static_cast<int>(std::ceil(lineHeight * static_cast<float>(line + 1))));
  const float ascender = font->Ascender(px);

  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
  for (const auto& g : glyphs) {
    const GlyphBitmap bitmap = font->Rasterize(g.codePoint, style.size);
    const int left = static_cast<int>(std::lround(g.x)) + bitmap.left;
    // The baseline of line n lies at ascender + n * lineHeight, and bitmap.top counts upwards from
    // it, hence the subtraction.
    const int top = static_cast<int>(std::lround(ascender + lineHeight * static_cast<float>(g.line))) - bitmap.top;
    for (int y = 0; y < bitmap.height; ++y) {
      const int py = top + y;
      if (py < 0 || py >= height) continue;
      for (int x = 0; x < bitmap.width; ++x) {
        const int pxl = left + x;
        if (pxl < 0 || pxl >= width) continue;
        const uint8_t coverage = bitmap.pixels[static_cast<size_t>(y) * bitmap.width + x];
        uint8_t* out = &rgba[(static_cast<size_t>(py) * width + pxl) * 4];
        // Overlapping glyphs keep the stronger coverage rather than adding up past opaque.
        const auto alpha = static_cast<uint8_t>(coverage * style.a / 255);
        // Zero coverage also stops here, since the buffer starts at 0. Coverage 128 with a = 200
        // gives alpha 100.
        if (alpha <= out[3]) continue;
        out[0] = style.r;
        out[1] = style.g;
        out[2] = style.b;
        out[3] = alpha;
      }
    }
  }
  return EncodePng(width, height, rgba);
}

void EditTextUtil::Register() {
  NativeBridge::DefineClass(kClass).Method("getStringPicture", [](const NativeArgs& args) -> NativeValue {
    TextPictureStyle style;
    style.font = Arg(args, 1).AsString();
    style.size = static_cast<int>(Arg(args, 2).AsInt());
    style.r = Channel(args, 3);
    style.g = Channel(args, 4);
    style.b = Channel(args, 5);
    style.a = Channel(args, 6);
    style.maxWidth = static_cast<int>(Arg(args, 7).AsInt());
    auto png = GetStringPicture(Arg(args, 0).AsString(), style);
    if (!png) return {};
    return std::move(*png);
  });
}

}  // namespace engine
