// MeshRenderer: draws the object's MeshFilter mesh, sub-mesh k with material k.
//
// Missing materials draw with the renderer's default; extra ones are ignored.
#pragma once

#include "engine/core/component.h"
#include "engine/mesh/bounds.h"
#include "engine/mesh/material.h"

#include <vector>

namespace engine {

class MeshRenderer : public Behaviour<MeshRenderer> {
 public:
  const std::vector<MaterialRef>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<MaterialRef> materials) { materials_ = std::move(materials); }
  // The first material, or nullptr.
  MaterialRef sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
  void SetSharedMaterial(MaterialRef material);
  // This renderer's own copy of its first material, made on first use, so a tint stays local.
  Material* material();

  // The mesh's bounds moved into world space (an axis-aligned box around the turned box).
  Bounds bounds() const;

  uint32_t UpdatePhases() const override { return 0; }

 private:
  std::vector<MaterialRef> materials_;
  MaterialRef ownMaterial_;
};

}  // namespace engine
