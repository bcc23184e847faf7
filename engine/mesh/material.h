// Surface look shared by every renderer that draws with it: a colour and, later, a texture.
//
// Materials are shared by handle (`MaterialRef`): changing one changes every object drawn with
// it, as designers expect when they tint a shared material.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>

namespace engine {

class Material {
 public:
  Material() = default;
  explicit Material(std::string name, const glm::vec4& color = glm::vec4(1.0f))
      : name_(std::move(name)), color_(color) {}

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Linear RGBA multiplied into the vertex colours.
  const glm::vec4& color() const { return color_; }
  void SetColor(const glm::vec4& c) { color_ = c; }

  // Path of the main texture below the assets folder; empty draws the plain colour.
  const std::string& mainTexture() const { return mainTexture_; }
  void SetMainTexture(std::string path) { mainTexture_ = std::move(path); }

 private:
  std::string name_;
  glm::vec4 color_{1.0f};
  std::string mainTexture_;
};

using MaterialRef = std::shared_ptr<Material>;

inline MaterialRef MakeMaterial(std::string name, const glm::vec4& color = glm::vec4(1.0f)) {
  return std::make_shared<Material>(std::move(name), color);
}

}  // namespace engine
