/*
 * Carries a world-space plane into the mesh's local space, has MeshPlaneCut do the cutting there,
 * and wraps the two halves in a SlicedHull. The source mesh is only read. Every failed step
 * returns null, so callers must test the result.
 */
#include "engine/mesh/mesh_slicer.h"

#include "engine/core/game_object.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_plane_cut.h"
#include "engine/mesh/mesh_renderer.h"

namespace engine {

std::shared_ptr<SlicedHull> MeshSlicer::Slice(const GameObject* object, const glm::vec3& planePoint,
                                              const glm::vec3& planeNormal, const MaterialRef& crossSectionMaterial) {
  if (object == nullptr) return nullptr;
  const auto* filter = object->GetComponent<MeshFilter>();
  if (filter == nullptr || !filter->sharedMesh()) return nullptr;
  const Mesh& mesh = *filter->sharedMesh();

  int capSubMesh = -1;
  if (const auto* renderer = object->GetComponent<MeshRenderer>(); renderer && crossSectionMaterial) {
    const auto& materials = renderer->sharedMaterials();
    // Materials beyond the sub-mesh count are ignored, since a cap index must name an existing
    // sub-mesh. The first match wins; with none, capSubMesh stays -1.
    for (size_t k = 0; k < materials.size() && k < static_cast<size_t>(mesh.subMeshCount()); ++k)
      if (materials[k] == crossSectionMaterial) {
        capSubMesh = static_cast<int>(k);
        break;
      }
  }

  // The plane moves into the mesh's space; normals take the inverse transpose, which for the
  // world-to-local direction is the transpose of the local-to-world matrix.
  const Transform* t = object->transform();
  const glm::mat4& toWorld = t->localToWorldMatrix();
  const glm::vec3 localPoint = t->InverseTransformPoint(planePoint);
  const glm::vec3 localNormal = glm::transpose(glm::mat3(toWorld)) * planeNormal;
  // Written as a negated comparison so a NaN length is rejected along with zero, before normalize
  // divides by it. Scale alters the length: (0,1,0) under a y scale of 2 becomes (0,2,0).
  if (!(glm::length(localNormal) > 0.0f)) return nullptr;

  auto cut = MeshPlaneCut::Cut(mesh, localPoint, glm::normalize(localNormal), capSubMesh);
  if (!cut) return nullptr;
  return std::make_shared<SlicedHull>(std::make_shared<Mesh>(std::move(cut->upper)),
                                      std::make_shared<Mesh>(std::move(cut->lower)), cut->capSubMesh);
}

}  // namespace engine
