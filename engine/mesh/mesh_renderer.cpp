#include "engine/mesh/mesh_renderer.h"

#include "engine/core/transform.h"
#include "engine/mesh/mesh_filter.h"

namespace engine {

void MeshRenderer::SetSharedMaterial(MaterialRef material) {
  if (materials_.empty()) materials_.push_back(std::move(material));
  else materials_[0] = std::move(material);
}

Material* MeshRenderer::material() {
  if (materials_.empty() || !materials_[0]) {
    SetSharedMaterial(std::make_shared<Material>("Default-Material"));
    ownMaterial_ = materials_[0];
  } else if (materials_[0] != ownMaterial_ || ownMaterial_.use_count() > 2) {
    // Shared with another renderer (or a copy of this one): take a private copy.
    ownMaterial_ = std::make_shared<Material>(*materials_[0]);
    materials_[0] = ownMaterial_;
  }
  return materials_[0].get();
}

Bounds MeshRenderer::bounds() const {
  const MeshFilter* filter = GetComponent<MeshFilter>();
  if (!filter || !filter->sharedMesh() || !transform()) return Bounds(transform() ? transform()->position() : glm::vec3(0), glm::vec3(0));
  const Bounds local = filter->sharedMesh()->bounds();
  const glm::mat4& m = transform()->localToWorldMatrix();
  const glm::vec3 center = glm::vec3(m * glm::vec4(local.center(), 1.0f));
  // Each world half size is the sum of the local half sizes along the turned axes.
  const glm::mat3 a = glm::mat3(m);
  const glm::vec3 e = local.extents();
  glm::vec3 ext(0.0f);
  for (int i = 0; i < 3; ++i) ext += glm::abs(a[i]) * e[i];
  return Bounds(center, ext * 2.0f);
}

}  // namespace engine
