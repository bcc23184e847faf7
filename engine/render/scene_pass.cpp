/*
 * Translates the scene's components into MeshDraw submissions. Mesh renderers submit their shared
 * meshes under their own transforms, while lines, trails and particles are first rebuilt into
 * scratch meshes facing view.eye. That is why ApplyCamera has to fill the view before DrawScene
 * runs.
 */
#include "engine/render/scene_pass.h"

#include "engine/core/camera.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"

namespace engine {

// Overwrites the look's skybox switch and clear colour but leaves its sky gradient, light and fog
// alone.
void ApplyCamera(const Camera& camera, FrameView& view) {
  view.view = camera.worldToCameraMatrix();
  view.projection = camera.projectionMatrix();
  view.eye = camera.transform()->position();
  view.skybox = camera.clearFlags() == CameraClearFlags::Skybox;
  view.clearColor = camera.backgroundColor();
}

namespace {

bool Visible(const Component& c, uint32_t mask) {
  const int layer = c.gameObject()->layer();
  // Layer 5 tests mask bit 0x20. A layer outside 0 to 31 has no bit, and shifting by it would be
  // undefined, so such objects pass every mask.
  return layer < 0 || layer >= 32 || (mask & (1u << layer)) != 0;
}

// Ribbons are rebuilt every frame into these, so a steady frame allocates little.
Mesh& Scratch(size_t index) {
  // Held by pointer so that growing the vector does not move meshes already submitted this frame.
  static std::vector<std::unique_ptr<Mesh>> meshes;
  while (meshes.size() <= index) meshes.push_back(std::make_unique<Mesh>("Ribbon"));
  return *meshes[index];
}

}  // namespace

void DrawScene(Renderer& renderer, const FrameView& view, uint32_t cullingMask) {
  for (MeshRenderer* r : FindObjectsOfType<MeshRenderer>()) {
    if (!Visible(*r, cullingMask)) continue;
    const MeshFilter* filter = r->GetComponent<MeshFilter>();
    if (filter == nullptr || !filter->sharedMesh()) continue;
    const Mesh& mesh = *filter->sharedMesh();
    const auto& materials = r->sharedMaterials();
    MeshDraw draw;
    draw.mesh = &mesh;
    draw.model = r->transform()->localToWorldMatrix();
    draw.layer = r->gameObject()->layer();
    // A mesh without sub-meshes is still submitted once, as sub-mesh 0. With three sub-meshes and
    // two materials, the third draws with vertex colours only.
    for (int k = 0; k < std::max(mesh.subMeshCount(), 1); ++k) {
      draw.subMesh = k;
      draw.material = k < static_cast<int>(materials.size()) ? materials[static_cast<size_t>(k)].get() : nullptr;
      renderer.DrawMesh(draw);
    }
  }
  // One counter serves all three loops, so no two owners share a mesh within a frame and a
  // renderer may read the geometry after DrawMesh returns.
  size_t scratch = 0;
  auto submitRibbon = [&](const Component& owner, Mesh& mesh, bool overlay = false) {
    if (mesh.vertexCount() == 0) return;
    MeshDraw draw;
    // The model matrix stays identity because these vertices are already in world space.
    draw.mesh = &mesh;
    draw.unlit = true;
    draw.overlay = overlay;
    draw.layer = owner.gameObject()->layer();
    renderer.DrawMesh(draw);
  };
  for (LineRenderer* line : FindObjectsOfType<LineRenderer>()) {
    if (!Visible(*line, cullingMask)) continue;
    Mesh& mesh = Scratch(scratch++);
    line->BuildMesh(view.eye, mesh);
    submitRibbon(*line, mesh, line->alwaysOnTop);
  }
  for (TrailRenderer* trail : FindObjectsOfType<TrailRenderer>()) {
    if (!Visible(*trail, cullingMask)) continue;
    Mesh& mesh = Scratch(scratch++);
    trail->BuildMesh(view.eye, mesh);
    submitRibbon(*trail, mesh);
  }
  for (ParticleSystem* particles : FindObjectsOfType<ParticleSystem>()) {
    if (!Visible(*particles, cullingMask)) continue;
    Mesh& mesh = Scratch(scratch++);
    particles->BuildQuads(view.eye, mesh);
    submitRibbon(*particles, mesh);
  }
}

}  // namespace engine
