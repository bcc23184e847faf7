/*
 * Builds a scene object for either half of a cut mesh. Both public calls differ only in the mesh
 * and name they pass to CreatePiece, which places the object, fits the material list to the
 * sub-meshes and attaches the filter and renderer.
 */
#include "engine/mesh/sliced_hull.h"

#include "engine/core/game_object.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_renderer.h"

namespace engine {

GameObject* SlicedHull::CreateUpperHull(const GameObject* original, MaterialRef crossSectionMaterial) const {
  return CreatePiece(original, upper_, std::move(crossSectionMaterial), "Upper_Hull");
}

GameObject* SlicedHull::CreateLowerHull(const GameObject* original, MaterialRef crossSectionMaterial) const {
  return CreatePiece(original, lower_, std::move(crossSectionMaterial), "Lower_Hull");
}

GameObject* SlicedHull::CreatePiece(const GameObject* original, const MeshRef& mesh, MaterialRef cap,
                                    const char* suffix) const {
  // Checked before anything is created, so a missing half leaves no empty object behind; callers
  // must expect null.
  if (original == nullptr || !mesh) return nullptr;
  GameObject* piece = GameObject::Create(suffix);
  piece->SetTag(original->tag());
  piece->SetLayer(original->layer());
  const Transform* from = original->transform();
  piece->transform()->SetPositionAndRotation(from->position(), from->rotation());
  // The new object gets no parent here, so the original's world scale goes in as local scale.
  piece->transform()->SetLocalScale(from->lossyScale());

  std::vector<MaterialRef> materials;
  if (const auto* renderer = original->GetComponent<MeshRenderer>()) materials = renderer->sharedMaterials();
  // One material per sub-mesh: pad with the first so no sub-mesh draws unexpectedly.
  const size_t count = static_cast<size_t>(mesh->subMeshCount());
  MaterialRef fill = materials.empty() ? nullptr : materials[0];
  materials.resize(count, fill);
  // With materials A and B, three sub-meshes and cap index 2, the list grows to A, B, A and then
  // becomes A, B, cap. A negative or too large index, or a null cap, leaves the padded list as it
  // is.
  if (capSubMesh_ >= 0 && static_cast<size_t>(capSubMesh_) < count && cap) materials[capSubMesh_] = std::move(cap);

  piece->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
  piece->AddComponent<MeshRenderer>()->SetSharedMaterials(std::move(materials));
  return piece;
}

}  // namespace engine
