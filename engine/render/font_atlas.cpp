/*
 * Caches rasterised glyphs in one square coverage texture. Find returns a known cell or reserves a
 * box through Place, copies the font's picture into it and widens the dirty row range, which
 * TakeDirtyRows hands out and resets. When no room is left, Clear empties everything and raises
 * the generation, which invalidates every cell pointer returned before.
 */
#include "engine/render/font_atlas.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Empty texels around each cell keep linear filtering from bleeding a neighbour in.
constexpr int kPad = 1;
}  // namespace

FontAtlas::FontAtlas(int size) : size_(std::max(64, size)), pixels_(static_cast<size_t>(size_) * size_, 0) {}

void FontAtlas::Clear() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  cells_.clear();
  shelfX_ = shelfY_ = shelfHeight_ = 0;
  dirtyFirst_ = 0;
  // All rows count as changed, because the old pictures must vanish from the uploaded texture too.
  dirtyLast_ = size_;
  ++generation_;
}

bool FontAtlas::Place(int w, int h, int& x, int& y) {
  if (w + 2 * kPad > size_ || h + 2 * kPad > size_) return false;
  // In a 64-texel atlas, 10 by 20 boxes take 12 by 22 with padding: five fit at x = 1, 13, 25, 37
  // and 49, and the sixth opens a shelf with y = 23.
  if (shelfX_ + w + 2 * kPad > size_) {
    shelfY_ += shelfHeight_;
    shelfX_ = 0;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h + 2 * kPad > size_) return false;
  x = shelfX_ + kPad;
  y = shelfY_ + kPad;
  shelfX_ += w + 2 * kPad;
  shelfHeight_ = std::max(shelfHeight_, h + 2 * kPad);
  return true;
}

const GlyphCell* FontAtlas::Find(const Font& font, char32_t codePoint, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 512);
  const Key key{&font, codePoint, pixelSize};
  if (auto it = cells_.find(key); it != cells_.end()) return &it->second;

  const float px = static_cast<float>(pixelSize);
  GlyphCell cell;
  cell.advance = font.Advance(codePoint, px);
  const float ascender = font.Ascender(px);
  cell.boxHeight = ascender - font.Descender(px);
  const int w = std::max(1, static_cast<int>(std::ceil(cell.advance)));
  const int h = std::max(1, static_cast<int>(std::ceil(cell.boxHeight)));
  if (!Place(w, h, cell.x, cell.y)) {
    Clear();
    if (!Place(w, h, cell.x, cell.y)) return nullptr;
  }
  const GlyphBitmap bm = font.Rasterize(codePoint, pixelSize);
  // The box's top row is the ascender line; the picture hangs from its own top.
  const int ox = cell.x + bm.left;
  // With an ascender of 21 and a picture top of 18, the picture starts 3 rows below the box's top.
  const int oy = cell.y + static_cast<int>(std::lround(ascender)) - bm.top;
  for (int row = 0; row < bm.height; ++row) {
    const int ty = oy + row;
    // Parts of a picture outside its box are cut off, so they cannot overwrite a neighbouring
    // cell.
    if (ty < cell.y || ty >= cell.y + h) continue;
    for (int col = 0; col < bm.width; ++col) {
      const int tx = ox + col;
      if (tx < cell.x || tx >= cell.x + w) continue;
      pixels_[static_cast<size_t>(ty) * size_ + tx] = bm.pixels[static_cast<size_t>(row) * bm.width + col];
    }
  }
  if (dirtyFirst_ == dirtyLast_) {
    dirtyFirst_ = cell.y;
    dirtyLast_ = cell.y + h;
  } else {
    dirtyFirst_ = std::min(dirtyFirst_, cell.y);
    dirtyLast_ = std::max(dirtyLast_, cell.y + h);
  }
  return &cells_.emplace(key, cell).first->second;
}

void FontAtlas::TakeDirtyRows(int& first, int& last) {
  first = dirtyFirst_;
  last = dirtyLast_;
  dirtyFirst_ = dirtyLast_ = 0;
}

}  // namespace engine
