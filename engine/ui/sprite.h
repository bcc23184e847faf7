// Sprites: named pictures, or parts of an atlas picture, that images draw.
//
// The atlas description (assets/sprites/atlas.json) lists each sprite's texture, rectangle
// and nine-slice border. A sprite may instead be a simple generated picture (a filled
// rectangle, rounded rectangle or circle of a colour), so the game has recognisable looks
// before any artwork exists; the renderer asks for those pixels with GeneratePixels. The
// build rasterises the UI's vector art into an atlas of its own (ui_atlas.json beside the
// build's assets); its sprites are loaded with the default description, and a generated
// stand-in never replaces a sprite drawn from a picture.
#pragma once

#include "engine/ui/rect.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Sprite {
  std::string name;
  std::string texture;        // picture file below assets/ (or absolute), or "generated:<name>"
  Rect rect{0, 0, 64, 64};    // pixels inside the texture, from its lower-left corner
  // The whole texture's size when the sprite is one part of it (an atlas); zero when the
  // sprite is the whole picture.
  glm::vec2 textureSize{0};
  glm::vec4 border{0};        // nine-slice insets: left, bottom, right, top
  glm::vec2 pivot{0.5f};
  float pixelsPerUnit = 100;
  // For generated pictures.
  std::string shape = "rect";  // "rect", "round", "circle"
  glm::vec4 color{1};
  float radius = 0;

  glm::vec2 size() const { return rect.size(); }
};

using SpriteRef = std::shared_ptr<const Sprite>;

class SpriteAtlas {
 public:
  // Adds every sprite of a description file; false (and a log line) when it cannot be read.
  static bool LoadDescription(const std::string& path);
  // The atlas description under the source tree's assets and the built art atlas (or the
  // one LUNAVEO_UI_ATLAS names), loaded once.
  static void LoadDefault();
  // Adds or replaces a sprite; a generated one does not replace one with a picture.
  static void Add(Sprite sprite);
  // Nullptr for an unknown name.
  static SpriteRef Get(const std::string& name);
  static std::vector<std::string> Names();
  static void Clear();

  // RGBA pixels of a generated sprite, rows bottom first; empty for file-backed sprites.
  static std::vector<uint8_t> GeneratePixels(const Sprite& sprite);
};

}  // namespace engine
