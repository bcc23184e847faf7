/*
 * Gives each picture name a texture and a uv rectangle, loading the picture on first request and
 * remembering the answer. Lasting pictures are packed in rows, called shelves, on shared pages;
 * transient or oversized ones get a texture of their own. ForgetReleased drops released names so
 * that the next Find loads them afresh. Everything that creates, fills or deletes textures, the
 * destructor included, needs the GL context current.
 */
#include "engine/render/sprite_pages.h"

#include "engine/core/log.h"
#include "engine/render/picture.h"

#include <algorithm>

namespace engine {

namespace {
constexpr int kPageSize = 2048;
// Each picture's edge texels are repeated this far outward, so sliced and scaled sprites
// never sample a neighbour.
constexpr int kPagePad = 2;
}  // namespace

GLuint MakeTexture(int width, int height, GLint internalFormat, GLenum format, const void* pixels) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // Rows are tightly packed: a one-byte format 5 pixels wide has 5-byte rows, where GL's default
  // alignment would expect 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  // Only level 0 is uploaded, so a mipmapping filter would leave the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

SpritePages::~SpritePages() {
  for (auto& p : pages_) glDeleteTextures(1, &p.texture);
  for (GLuint t : own_) glDeleteTextures(1, &t);
}

// Fills a shelf from left to right and opens the next below its tallest entry. On an empty page a
// 100 x 50 picture takes 104 x 54 and lands at (2, 2); the next starts at x = 106. x and y are set
// only on success.
bool SpritePages::PlaceOnPage(Page& page, int w, int h, int& x, int& y) {
  const int pw = w + 2 * kPagePad, ph = h + 2 * kPagePad;
  if (page.shelfX + pw > kPageSize) {
    page.shelfY += page.shelfHeight;
    page.shelfX = 0;
    page.shelfHeight = 0;
  }
  if (page.shelfY + ph > kPageSize) return false;
  x = page.shelfX + kPagePad;
  y = page.shelfY + kPagePad;
  page.shelfX += pw;
  page.shelfHeight = std::max(page.shelfHeight, ph);
  return true;
}

void SpritePages::Forget(const std::string& texture) {
  auto it = places_.find(texture);
  if (it == places_.end()) return;
  // Only a texture of its own is deleted. Pages and plain_ serve other names too, so for those
  // just the entry goes, and the page area stays taken.
  if (auto own = std::find(own_.begin(), own_.end(), it->second.texture); own != own_.end()) {
    glDeleteTextures(1, &*own);
    own_.erase(own);
  }
  places_.erase(it);
}

void SpritePages::ForgetReleased() {
  for (const std::string& released : TakeReleasedPictures()) Forget(released);
}

const SpritePages::Place& SpritePages::Find(const std::string& texture) {
  if (auto it = places_.find(texture); it != places_.end()) return it->second;
  Place place;
  Picture pic;
  if (!LoadPicture(texture, pic) || pic.width <= 0 || pic.height <= 0) {
    Log::Warning("render: no picture \"{}\"; drawing it plain", texture);
    place.texture = plain_;
    // The failure is remembered as well: one warning, and no new attempt until the name is
    // released.
    return places_.emplace(texture, place).first->second;
  }
  // The pad limits a packed picture to 2044 texels a side. Transient ones stay off the pages
  // because page space is not reclaimed.
  if (pic.width + 2 * kPagePad > kPageSize || pic.height + 2 * kPagePad > kPageSize || IsTransientPicture(texture)) {
    place.texture = MakeTexture(pic.width, pic.height, GL_RGBA8, GL_RGBA, pic.rgba.data());
    // Rows run top first as on a page: v = 0 is the picture's last row.
    place.uv = glm::vec4(0, 1, 1, -1);
    own_.push_back(place.texture);
    return places_.emplace(texture, place).first->second;
  }
  int x = 0, y = 0, index = -1;
  for (size_t i = 0; i < pages_.size() && index < 0; ++i) {
    if (PlaceOnPage(pages_[i], pic.width, pic.height, x, y)) index = static_cast<int>(i);
  }
  if (index < 0) {
    Page page;
    page.texture = MakeTexture(kPageSize, kPageSize, GL_RGBA8, GL_RGBA, nullptr);
    // A texture created without pixels has undefined contents, so the page is zeroed.
    std::vector<uint8_t> clear(static_cast<size_t>(kPageSize) * kPageSize * 4, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPageSize, kPageSize, GL_RGBA, GL_UNSIGNED_BYTE, clear.data());
    pages_.push_back(page);
    index = static_cast<int>(pages_.size()) - 1;
    // Cannot fail: the size check above ensured that the picture fits an empty page.
    PlaceOnPage(pages_.back(), pic.width, pic.height, x, y);
  }
  // The picture with its edge texels repeated outward by the pad.
  const int pw = pic.width + 2 * kPagePad, ph = pic.height + 2 * kPagePad;
  std::vector<uint8_t> padded(static_cast<size_t>(pw) * ph * 4);
  for (int py = 0; py < ph; ++py) {
    // For a picture 10 rows high, padded rows 0 to 2 all read row 0 and rows 11 to 13 all read row
    // 9.
    const int sy = std::clamp(py - kPagePad, 0, pic.height - 1);
    for (int px = 0; px < pw; ++px) {
      const int sx = std::clamp(px - kPagePad, 0, pic.width - 1);
      std::copy_n(&pic.rgba[(static_cast<size_t>(sy) * pic.width + sx) * 4], 4,
                  &padded[(static_cast<size_t>(py) * pw + px) * 4]);
    }
  }
  glBindTexture(GL_TEXTURE_2D, pages_[static_cast<size_t>(index)].texture);
  // x and y mark the picture's corner, so the upload steps back by the pad.
  glTexSubImage2D(GL_TEXTURE_2D, 0, x - kPagePad, y - kPagePad, pw, ph, GL_RGBA, GL_UNSIGNED_BYTE, padded.data());
    place.texture = pages_[static_cast<size_t>(index)].texture;
  // Picture rows run top first, UV v runs bottom up: v = 0 is the picture's last row.
  const float s = static_cast<float>(kPageSize);
  // Stored as start and extent, the v extent negative. A 50-row picture at y = 2 starts at
  // 52/2048, and v = 1 reaches 2/2048, its top edge.
  place.uv = glm::vec4(x / s, (y + pic.height) / s, pic.width / s, -pic.height / s);
  return places_.emplace(texture, place).first->second;
}

}  // namespace engine
