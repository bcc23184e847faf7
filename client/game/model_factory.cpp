// ModelFactory: catalogue model descriptions to scene templates.
#include "client/game/model_factory.h"

#include <glm/gtc/matrix_transform.hpp>

#include "client/game/boss_slash_item.h"
#include "client/game/end_trigger.h"
#include "client/game/fixity_group_controller.h"
#include "client/game/fixity_slash_item.h"
#include "client/game/flyer_group_controller.h"
#include "client/game/flyer_slash_item.h"
#include "client/game/move_controller.h"
#include "client/game/slash_item.h"
#include "client/game/weapon_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/render/line_renderer.h"
#include "engine/mesh/mesh_shapes.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/ui/text.h"

namespace {

using engine::MeshShapes;

// Parts carry their colours in the vertices; one white material draws them all.
engine::MaterialRef ModelMaterial() {
  // Created on first use and shared by all meshes that AttachMesh builds, so a change to it would
  // show on all of those models at once.
  static engine::MaterialRef material = engine::MakeMaterial("Model", glm::vec4(1.0f));
  return material;
}

engine::Mesh BuildShape(const ModelPart& p) {
  // A segment count of zero or less means the description gave none, and the shape's own fallback
  // applies: 24 for most round shapes, 32 for a torus, 16 for a tube.
  auto seg = [&p](int fallback) { return p.segments > 0 ? p.segments : fallback; };
  switch (p.shape) {
    case ShapeKind::Sphere: return MeshShapes::Sphere(p.radius, seg(24));
    case ShapeKind::Ellipsoid: return MeshShapes::Ellipsoid(p.radii, seg(24));
    case ShapeKind::Box: return MeshShapes::Box(p.size);
    case ShapeKind::RoundedBox: return MeshShapes::RoundedBox(p.size, p.radius);
    case ShapeKind::Cylinder: return MeshShapes::Cylinder(p.radius, p.height, seg(24));
    case ShapeKind::Cone: return MeshShapes::Cone(p.bottomRadius, p.topRadius, p.height, seg(24));
    case ShapeKind::Capsule: return MeshShapes::Capsule(p.radius, p.height, seg(24));
    case ShapeKind::Torus: return MeshShapes::Torus(p.majorRadius, p.minorRadius, seg(32));
    case ShapeKind::Lathe: return MeshShapes::Lathe(p.profile, seg(24));
    case ShapeKind::Tube: return MeshShapes::Tube(p.path, p.radii1d, seg(16));
    case ShapeKind::Extrude: return MeshShapes::Extrude(p.profile, p.depth);
    case ShapeKind::Ingot: return MeshShapes::Ingot(p.bottom, p.top, p.height);
  }
  // Reached only by a shape value outside the cases above; the empty mesh then adds nothing to the
  // model.
  return engine::Mesh();
}

// Gives the object one mesh made of all its parts. With no parts or no vertices it adds no
// MeshFilter at all, and MakeSliceable relies on that absence to tell that there is nothing to
// build a hull from.
void AttachMesh(engine::GameObject* go, const ModelDescription& model) {
  if (model.parts.empty()) return;
  auto mesh = std::make_shared<engine::Mesh>(ModelFactory::BuildMesh(model.parts));
  if (mesh->vertexCount() == 0) return;
  mesh->SetName(model.name);
  go->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
  go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(ModelMaterial());
}

// A whole sliceable object: on the obstacle layer, with a hull the stroke box can touch.
void MakeSliceable(engine::GameObject* go) {
  go->SetLayer(SlashItem::kObstacleLayer);
  if (go->GetComponent<engine::MeshFilter>() != nullptr) go->AddComponent<engine::MeshCollider>()->SetConvex(true);
}

// Picks one slicing component by which config is present, in the order boss, fixity, flyer. A
// model with both a boss and a flyer config therefore becomes a boss only, and its countText is
// not read. With none of the three it returns early and stays plain scenery, without the obstacle
// layer or a collider.
void AttachSlicing(engine::GameObject* go, const ModelDescription& model) {
  if (model.bossConfig) {
    go->AddComponent<BossSlashItem>()->config = *model.bossConfig;
  } else if (model.fixityConfig) {
    go->AddComponent<FixitySlashItem>()->config = *model.fixityConfig;
  } else if (model.flyerConfig) {
    auto* item = go->AddComponent<FlyerSlashItem>();
    item->config = *model.flyerConfig;
    if (model.countText) {
      engine::GameObject* text = engine::GameObject::Create("CountText", go);
      text->transform()->SetLocalPosition(model.countText->position);
      auto* label = text->AddComponent<engine::Text>();
      label->SetColor(model.countText->color);
      // The count is only for reading, so it is kept from being a target for pointer hits.
      label->SetRaycastTarget(false);
      item->countText = text;
    }
  } else {
    return;
  }
  MakeSliceable(go);
}

// Builds the object for one description and calls itself for the members of a group. The root has
// depth 0, its members 1 and their members 2; at depth 3 the call logs an error and returns null.
// The group loops skip a null result, so one refused member does not stop its siblings from being
// built.
engine::GameObject* BuildModel(const ModelDescription& model, engine::GameObject* parent, int depth) {
  // Groups hold single models; deeper nesting is not part of the format and would also
  // let a malformed file recurse without end.
  if (depth > 2) {
    engine::Log::Error("model {} nests groups too deeply", model.name);
    return nullptr;
  }
  engine::GameObject* go =
      parent != nullptr ? engine::GameObject::Create(model.name, parent) : engine::GameObject::Create(model.name);
  // The mesh has to be attached before the switch, because AttachSlicing adds the convex collider
  // only if it finds a MeshFilter.
  AttachMesh(go, model);
  switch (model.kind) {
    case ModelKind::Flyer:
    case ModelKind::Fixity:
    case ModelKind::Boss:
      AttachSlicing(go, model);
      break;
    case ModelKind::FlyerGroup: {
      auto* group = go->AddComponent<FlyerGroupController>();
      for (const ModelMember& member : model.members) {
        if (!member.model) continue;
        if (engine::GameObject* m = BuildModel(*member.model, go, depth + 1)) {
          m->transform()->SetLocalPosition(member.position);
          // Only members that were really built are listed, so the group's list can be shorter
          // than the description's and holds no null entries from here.
          group->flyers.emplace_back(m);
        }
      }
      break;
    }
    case ModelKind::FixityGroup: {
      auto* group = go->AddComponent<FixityGroupController>();
      group->stop = model.stop;
      for (const ModelMember& member : model.members) {
        if (!member.model) continue;
        if (engine::GameObject* m = BuildModel(*member.model, go, depth + 1)) {
          m->transform()->SetLocalPosition(member.position);
          group->fixities.emplace_back(m);
        }
      }
      break;
    }
    case ModelKind::Road:
      // Only a road whose description has an endTrigger gets a finish. The trigger sits on a child
      // object, so it moves with its road and leaves the road's own object without a collider from
      // here.
      if (model.endTrigger) {
        engine::GameObject* finish = engine::GameObject::Create("EndTrigger", go);
        auto* box = finish->AddComponent<engine::BoxCollider>();
        box->SetCenter(model.endTrigger->center);
        box->SetSize(model.endTrigger->size);
        box->SetIsTrigger(true);
        finish->AddComponent<EndTrigger>();
      }
      break;
  }
  return go;
}

}  // namespace

// Bakes a list of parts into a single mesh. Each part is painted before it is appended, since the
// colours travel in the vertices and the parts can no longer be told apart afterwards. An empty
// list gives a mesh without vertices.
engine::Mesh ModelFactory::BuildMesh(const std::vector<ModelPart>& parts) {
  engine::Mesh combined;
  for (const ModelPart& part : parts) {
    engine::Mesh piece = BuildShape(part);
    MeshShapes::Paint(piece, part.color);
    // The matrix applies scale first, then rotation, then position. For an unrotated part with
    // scale 2 at (0, 1, 0), the vertex (0, 0.5, 0) is scaled to (0, 1, 0) and then moved to (0, 2,
    // 0), so the position itself is not scaled.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), part.position);
    m *= glm::mat4_cast(engine::Transform::EulerToQuat(part.rotation));
    m = glm::scale(m, part.scale);
    MeshShapes::Append(combined, piece, m);
  }
  combined.RecalculateBounds();
  return combined;
}

// Registers a builder under the path, or under the model's name if the path is empty, and loads
// the template by that name. A name is registered once: a different description arriving later
// under the same name gets the template of the first. A null model gives null.
engine::GameObject* ModelFactory::Load(const ModelDescriptionPtr& model, const std::string& path) {
  if (!model) return nullptr;
  const std::string name = "model/" + (path.empty() ? model->name : path);
  if (!engine::Resources::IsRegistered(name)) {
    // The pointer is captured by value because the registered builder stays behind after this call
    // returns.
    engine::Resources::Register(name, [model]() { return BuildModel(*model, nullptr, 0); });
  }
  return engine::Resources::Load(name);
}

engine::GameObject* ModelFactory::FlyerTriggerTemplate() {
  static const char* kName = "scene/flyer_trigger";
  if (!engine::Resources::IsRegistered(kName)) {
    engine::Resources::Register(kName, []() {
      // The gate has a collider but no mesh, so it can be touched without being drawn.
      engine::GameObject* gate = engine::GameObject::Create("FlyerTrigger");
      auto* box = gate->AddComponent<engine::BoxCollider>();
      // Wide and tall enough that the rig cannot pass beside it, thin along the road.
      box->SetSize(glm::vec3(4.0f, 4.0f, 0.2f));
      box->SetIsTrigger(true);
      return gate;
    });
  }
  return engine::Resources::Load(kName);
}

engine::GameObject* ModelFactory::WeaponTemplate() {
  static const char* kName = "scene/weapon";
  if (!engine::Resources::IsRegistered(kName)) {
    engine::Resources::Register(kName, []() {
      engine::GameObject* weapon = engine::GameObject::Create("Weapon");
      auto* controller = weapon->AddComponent<WeaponController>();
      engine::GameObject* blade = engine::GameObject::Create("model", weapon);
      ModelPart edge;
      edge.shape = ShapeKind::Box;
      edge.color = glm::vec4(0.88f, 0.9f, 0.93f, 1.0f);
      // With boxes centred on their position, the edge spans y from 0 to 0.07, and the trail
      // object below is placed at that upper end. The grip spans -0.018 to 0.002, overlapping the
      // edge slightly so that no gap shows between them. Changing the edge's length means moving
      // the trail too.
      edge.position = glm::vec3(0.0f, 0.035f, 0.0f);
      edge.size = glm::vec3(0.004f, 0.07f, 0.012f);
      ModelPart grip = edge;
      grip.color = glm::vec4(0.55f, 0.43f, 0.39f, 1.0f);
      grip.position = glm::vec3(0.0f, -0.008f, 0.0f);
      grip.size = glm::vec3(0.008f, 0.02f, 0.016f);
      auto mesh = std::make_shared<engine::Mesh>(ModelFactory::BuildMesh({edge, grip}));
      blade->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
      blade->AddComponent<engine::MeshRenderer>();
      controller->model = blade;
      // The blade's tip leaves a short pale streak along the swing; off until a swing.
      engine::GameObject* tip = engine::GameObject::Create("Trail", weapon);
      tip->transform()->SetLocalPosition(glm::vec3(0.0f, 0.07f, 0.0f));
      auto* trail = tip->AddComponent<engine::TrailRenderer>();
      trail->time = 0.2f;
      trail->minVertexDistance = 0.005f;
      // The streak fades in 0.2 s of real time, even while the game's time scale is lowered.
      trail->useUnscaledTime = true;
      trail->style.startWidth = 0.0f;
      trail->style.endWidth = 0.05f;
      trail->style.startColor = glm::vec4(0.7f, 0.85f, 1.0f, 0.0f);
      trail->style.endColor = glm::vec4(1.0f, 1.0f, 1.0f, 0.9f);
      trail->SetEnabled(false);
      controller->trailRenderer = trail;
      return weapon;
    });
  }
  return engine::Resources::Load(kName);
}

engine::GameObject* ModelFactory::SpeedLineTemplate() {
  static const char* kName = "scene/speed_line";
  if (!engine::Resources::IsRegistered(kName)) {
    engine::Resources::Register(kName, []() {
      engine::GameObject* line = engine::GameObject::Create("SpeedLine");
      // A thin pale streak along the road.
      ModelPart streak;
      streak.shape = ShapeKind::Box;
      streak.color = glm::vec4(1.0f, 1.0f, 1.0f, 0.6f);
      // The long side lies along z, the axis of the velocity set below, so the box points the way
      // it moves.
      streak.size = glm::vec3(0.004f, 0.004f, 0.6f);
      line->AddComponent<engine::MeshFilter>()->SetSharedMesh(
          std::make_shared<engine::Mesh>(ModelFactory::BuildMesh({streak})));
      line->AddComponent<engine::MeshRenderer>();
      // A line rushes back towards the lens, so its trail streaks past the camera.
      line->AddComponent<MoveController>()->velocity = glm::vec3(0.0f, 0.0f, -0.25f);
      auto* trail = line->AddComponent<engine::TrailRenderer>();
      trail->time = 0.35f;
      trail->style.startWidth = 0.0f;
      trail->style.endWidth = 0.006f;
      trail->style.startColor = glm::vec4(1.0f, 1.0f, 1.0f, 0.0f);
      trail->style.endColor = glm::vec4(1.0f, 1.0f, 1.0f, 0.7f);
      // The template's trail is off, so a copy draws no streak until its trail is enabled.
      trail->SetEnabled(false);
      return line;
    });
  }
  return engine::Resources::Load(kName);
}
