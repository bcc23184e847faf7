// Rect: an axis-aligned rectangle given by its lower-left corner and size.
#pragma once

#include <glm/glm.hpp>

namespace engine {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  Rect() = default;
  Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  static Rect MinMax(glm::vec2 min, glm::vec2 max) { return Rect(min.x, min.y, max.x - min.x, max.y - min.y); }

  glm::vec2 min() const { return {x, y}; }
  glm::vec2 max() const { return {x + width, y + height}; }
  glm::vec2 size() const { return {width, height}; }
  glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  // Edges inclusive at the minimum, exclusive at the maximum.
  bool Contains(glm::vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  bool Overlaps(const Rect& o) const {
    return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
  }
  bool operator==(const Rect& o) const = default;
};

}  // namespace engine
