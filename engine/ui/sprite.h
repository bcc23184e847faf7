// Sprites: named pictures, or parts of an atlas picture, that images draw.
//
// The atlas description (assets/sprites/atlas.json) lists each sprite's texture, rectangle
// and nine-slice border. A sprite may instead be a simple generated picture (a filled
// rectangle, rounded rectangle or circle of a colour), so the game has recognisable looks
// before any artwork exists; the renderer asks for those pixels with GeneratePixels.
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
  std::string texture;        // picture file below assets/, or "generated:<name>"
  Rect rect{0, 0, 64, 64};    // pixels inside the texture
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
  // The atlas description under the source tree's assets, loaded once.
  static void LoadDefault();
  static void Add(Sprite sprite);
  // Nullptr for an unknown name.
  static SpriteRef Get(const std::string& name);
  static std::vector<std::string> Names();
  static void Clear();

  // RGBA pixels of a generated sprite, rows bottom first; empty for file-backed sprites.
  static std::vector<uint8_t> GeneratePixels(const Sprite& sprite);
};

}  // namespace engine
