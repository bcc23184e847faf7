// FontAtlas: glyph pictures packed into one coverage texture, for the renderer's texts.
//
// Text graphics hand the renderer glyph quads that span each glyph's advance from the
// descender to the ascender, with the code point in the texture coordinate (see Text). The
// atlas keeps one cell per face, code point and whole pixel size: the same box rasterised
// at the size the quad has on screen, so glyphs stay sharp at any canvas scale. Cells are
// packed on shelves; when the atlas is full it starts over (the renderer re-asks for what
// the frame needs).
#pragma once

#include "engine/render/font.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct GlyphCell {
  int x = 0, y = 0;     // the box's upper-left texel
  float advance = 0;    // box width, pixels
  float boxHeight = 0;  // ascender minus descender, pixels
};

class FontAtlas {
 public:
  explicit FontAtlas(int size = 2048);

  // The glyph's cell at a whole pixel size, rasterised on first use; nullptr when it does not
  // fit even into an empty atlas.
  const GlyphCell* Find(const Font& font, char32_t codePoint, int pixelSize);

  int size() const { return size_; }
  // Coverage bytes, rows top first.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Rows [first, last) changed since the last call; first == last when none did.
  void TakeDirtyRows(int& first, int& last);
  // Starts over empty; generation() tells users their cells are gone.
  void Clear();
  int generation() const { return generation_; }
  size_t cellCount() const { return cells_.size(); }

 private:
  struct Key {
    const Font* font;
    char32_t codePoint;
    int pixelSize;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.font) ^ (static_cast<size_t>(k.codePoint) * 0x9E3779B1u) ^
             (static_cast<size_t>(k.pixelSize) << 40);
    }
  };
  bool Place(int w, int h, int& x, int& y);

  int size_;
  std::vector<uint8_t> pixels_;
  std::unordered_map<Key, GlyphCell, KeyHash> cells_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  int dirtyFirst_ = 0, dirtyLast_ = 0;
  int generation_ = 0;
};

}  // namespace engine
