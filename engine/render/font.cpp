/*
 * Loads font faces through FreeType and answers metric, glyph picture and UTF-8 questions about
 * them. Load opens a face, copies its design-unit metrics and records it weakly under its family
 * and style key, where FindLoaded can look it up; Default searches a fixed list through Load and
 * keeps the result. Metric calls scale design units by pixel size over units per em, while
 * Rasterize sets a pixel size on the shared face and renders. DecodeUtf8 and EncodeUtf8 convert
 * between byte strings and the code points these calls take.
 */
#include "engine/render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>

namespace engine {

namespace {

FT_Library Library() {
  // Started on first use and kept for the whole run, since every face depends on it. A failed
  // start is remembered as null, so the error is logged once and later loads return null.
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
      spdlog::error("font: FreeType failed to start");
      return static_cast<FT_Library>(nullptr);
    }
    return lib;
  }();
  return library;
}

struct Candidate {
  const char* path;
  int face;
};

// Face 2 of the Noto CJK collection is its Simplified Chinese face.
constexpr Candidate kRegular[] = {
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2},
    {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0},
};
// A missing bold file falls back to the regular weight of the same family before trying the other
// font.
constexpr Candidate kBold[] = {
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 2},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2},
    {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0},
};

// Faces by key, so a renderer finds the face a text's texture name points at.
std::unordered_map<std::string, std::weak_ptr<Font>>& Loaded() {
  static std::unordered_map<std::string, std::weak_ptr<Font>> loaded;
  return loaded;
}

}  // namespace

// Owns the FreeType handle, so each early return in Load after the face is opened also closes it.
struct Font::Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

// Defined here because the unique_ptr member needs the complete Face type to delete it.
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, int faceIndex) {
  FT_Library lib = Library();
  if (!lib) return nullptr;
  auto face = std::make_unique<Face>();
  if (FT_New_Face(lib, path.c_str(), faceIndex, &face->face) != 0) return nullptr;
  // Bitmap-only faces are refused: they have no design units, and every metric divides by units
  // per em.
  if (!FT_IS_SCALABLE(face->face)) return nullptr;
  std::shared_ptr<Font> font(new Font());
  font->unitsPerEm_ = static_cast<float>(face->face->units_per_EM);
  font->ascender_ = static_cast<float>(face->face->ascender);
  font->descender_ = static_cast<float>(face->face->descender);
  font->height_ = static_cast<float>(face->face->height);
  font->hasKerning_ = FT_HAS_KERNING(face->face);
  font->family_ = face->face->family_name ? face->face->family_name : "";
  font->key_ = font->family_ + ":" + (face->face->style_name ? face->face->style_name : "");
  font->path_ = path;
  font->face_ = std::move(face);
  // The first face of a key keeps it: the defaults load before anything else asks.
  auto& slot = Loaded()[font->key_];
  // The registry does not keep a font alive. A second Font loaded with the same key while the
  // first lives is usable by its caller, but FindLoaded keeps returning the first.
  if (slot.expired()) slot = font;
  return font;
}

// Regular and bold each get one search per run. The tried flag is set before searching, so a
// failure is remembered too and later calls return null without touching the disk or logging
// again.
std::shared_ptr<Font> Font::Default(bool bold) {
  static std::shared_ptr<Font> regular, boldFont;
  static bool triedRegular = false, triedBold = false;
  auto& slot = bold ? boldFont : regular;
  bool& tried = bold ? triedBold : triedRegular;
  if (tried) return slot;
  tried = true;
  // An explicit font file wins; it lets a machine without the CJK fonts still lay out text.
  if (const char* env = std::getenv("LUNAVEO_FONT"); env && *env) {
    slot = Load(env, 0);
    if (slot) return slot;
  }
  const auto& list = bold ? std::vector<Candidate>(std::begin(kBold), std::end(kBold))
                          : std::vector<Candidate>(std::begin(kRegular), std::end(kRegular));
  for (const auto& c : list) {
    std::error_code ec;
    // The error_code overload reports an unreadable path as absent instead of throwing.
    if (!std::filesystem::exists(c.path, ec)) continue;
    slot = Load(c.path, c.face);
    if (slot) return slot;
  }
  spdlog::error("font: no CJK font found; install fonts-noto-cjk");
  return nullptr;
}

std::shared_ptr<Font> Font::FindLoaded(const std::string& key) {
  auto it = Loaded().find(key);
  return it == Loaded().end() ? nullptr : it->second.lock();
}

bool Font::HasGlyph(char32_t codePoint) const {
  return FT_Get_Char_Index(face_->face, codePoint) != 0;
}

// Caches the advance in design units, so one entry serves all pixel sizes. With 1000 units per em,
// an advance of 500 at 24 pixels gives 500 * 24 / 1000 = 12. A code point the font lacks maps to
// glyph index 0, the missing-glyph box; a failed lookup is cached as 0.
float Font::Advance(char32_t codePoint, float pixelSize) const {
  auto it = advances_.find(codePoint);
  if (it == advances_.end()) {
    FT_UInt index = FT_Get_Char_Index(face_->face, codePoint);
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face_->face, index, FT_LOAD_NO_SCALE, &advance) != 0) advance = 0;
    it = advances_.emplace(codePoint, static_cast<int32_t>(advance)).first;
  }
  return static_cast<float>(it->second) * pixelSize / unitsPerEm_;
}

float Font::Kerning(char32_t left, char32_t right, float pixelSize) const {
  if (!hasKerning_) return 0;
  FT_Vector k{0, 0};
  FT_UInt a = FT_Get_Char_Index(face_->face, left);
  FT_UInt b = FT_Get_Char_Index(face_->face, right);
  // Unscaled kerning is in design units and independent of the size Rasterize last set on the
  // face.
  if (FT_Get_Kerning(face_->face, a, b, FT_KERNING_UNSCALED, &k) != 0) return 0;
  return static_cast<float>(k.x) * pixelSize / unitsPerEm_;
}

float Font::Ascender(float pixelSize) const { return ascender_ * pixelSize / unitsPerEm_; }
float Font::Descender(float pixelSize) const { return descender_ * pixelSize / unitsPerEm_; }
float Font::LineHeight(float pixelSize) const { return height_ * pixelSize / unitsPerEm_; }

GlyphBitmap Font::Rasterize(char32_t codePoint, int pixelSize) const {
  GlyphBitmap out;
  if (pixelSize <= 0) return out;
  FT_Face f = face_->face;
  // A width of 0 tells FreeType to use the height for both. This changes the shared face, but the
  // metrics read unscaled values and are unaffected.
  if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize)) != 0) return out;
  FT_UInt index = FT_Get_Char_Index(f, codePoint);
  if (FT_Load_Glyph(f, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return out;
  const FT_Bitmap& bm = f->glyph->bitmap;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.left = f->glyph->bitmap_left;
  out.top = f->glyph->bitmap_top;
  // Taken from the design units rather than the rendered glyph, so it matches the advance layout
  // used.
  out.advance = Advance(codePoint, static_cast<float>(pixelSize));
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    // The pitch, the bytes from one row to the next, can exceed the width, so rows are copied
    // singly to leave the output tightly packed.
    const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    std::copy(row, row + out.width, out.pixels.begin() + static_cast<ptrdiff_t>(y) * out.width);
  }
  return out;
}

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    char32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits. E4 B8 AD starts as 4, becomes 0x138, then 0x4E2D.
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // A broken sequence consumes only its lead byte, so the bytes after it are decoded afresh: E4
    // 41 gives U+FFFD and then "A".
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms, surrogates and values past U+10FFFF are well-formed as bytes, so the whole
    // sequence becomes a single U+FFFD. C0 80, for example, decodes to 0, below the two-byte
    // minimum of 0x80.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

// Reverses DecodeUtf8 for valid text. A replaced byte does not come back: U+FFFD is written as its
// own EF BF BD.
std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace engine
