// Font: a FreeType face used for text metrics and glyph pictures.
//
// Metrics come from the font's design units (no hinting), so they scale linearly with the
// pixel size and are the same whether or not a window exists: headless layout equals the
// layout the window build draws. Glyph pictures are rendered on demand for the renderer.
//
// Main thread only (FreeType faces are not shared across threads here).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// A glyph's coverage picture, one byte per pixel, rows top first.
struct GlyphBitmap {
  int width = 0;
  int height = 0;
  int left = 0;  // from the pen position to the picture's left edge, pixels
  int top = 0;   // from the baseline up to the picture's top edge, pixels
  float advance = 0;
  std::vector<uint8_t> pixels;
};

class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Opens face `faceIndex` of a font file; nullptr when the file or face cannot be read.
  static std::shared_ptr<Font> Load(const std::string& path, int faceIndex);

  // The UI's font: Noto Sans CJK, Simplified Chinese face, regular or bold. Falls back to
  // WenQuanYi Micro Hei; nullptr when neither is installed. Loaded once and shared.
  static std::shared_ptr<Font> Default(bool bold = false);

  // Horizontal advance of one code point at a pixel size. Missing glyphs advance like the
  // font's missing-glyph box, so unknown characters still take room.
  float Advance(char32_t codePoint, float pixelSize) const;
  float Kerning(char32_t left, char32_t right, float pixelSize) const;
  float Ascender(float pixelSize) const;
  float Descender(float pixelSize) const;  // negative: below the baseline
  float LineHeight(float pixelSize) const;
  bool HasGlyph(char32_t codePoint) const;

  GlyphBitmap Rasterize(char32_t codePoint, int pixelSize) const;

  const std::string& family() const { return family_; }
  // Family and style ("Noto Sans CJK SC:Bold"): what tells two loaded faces apart.
  const std::string& key() const { return key_; }
  // A face loaded earlier by its key; nullptr once it is gone or was never loaded.
  static std::shared_ptr<Font> FindLoaded(const std::string& key);
  const std::string& path() const { return path_; }

 private:
  Font() = default;
  struct Face;
  std::unique_ptr<Face> face_;
  std::string family_;
  std::string key_;
  std::string path_;
  float unitsPerEm_ = 1000;
  float ascender_ = 0, descender_ = 0, height_ = 0;  // design units
  bool hasKerning_ = false;
  mutable std::unordered_map<char32_t, int32_t> advances_;  // design units
};

// Decodes UTF-8; malformed bytes become U+FFFD so a bad text still measures.
std::u32string DecodeUtf8(const std::string& text);
std::string EncodeUtf8(const std::u32string& text);

}  // namespace engine
