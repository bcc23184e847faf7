// A model as designer data: the shapes it is built from, its slicing config and, for groups,
// its members. Plain records; the game scene turns them into objects with meshes (client/game),
// so nothing here knows the engine's scene graph.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "client/config/boss_config.h"
#include "client/config/fixity_config.h"
#include "client/config/flyer_config.h"

enum class ModelKind { Flyer, FlyerGroup, Fixity, FixityGroup, Boss, Road };

// The procedural shapes of engine::MeshShapes.
enum class ShapeKind { Sphere, Ellipsoid, Box, RoundedBox, Cylinder, Cone, Capsule, Torus, Lathe, Tube, Extrude, Ingot };

// One shape of a model, in the model's own frame.
struct ModelPart {
  ShapeKind shape = ShapeKind::Sphere;
  glm::vec4 color{1.0f};  // linear 0..1 RGBA as authored (sRGB hex)
  glm::vec3 position{0.0f};
  glm::vec3 rotation{0.0f};  // Euler degrees
  glm::vec3 scale{1.0f};
  // Sizes, by the shape's own names; only those the shape uses are read.
  float radius = 0;
  glm::vec3 radii{0.0f};
  glm::vec3 size{0.0f};
  float height = 0;
  float bottomRadius = 0;
  float topRadius = 0;
  float majorRadius = 0;
  float minorRadius = 0;
  float depth = 0;
  glm::vec2 bottom{0.0f};
  glm::vec2 top{0.0f};
  std::vector<glm::vec2> profile;  // lathe: (radius, y); extrude: (x, y)
  std::vector<glm::vec3> path;     // tube
  std::vector<float> radii1d;      // tube radii, one per path point
  int segments = 0;                // 0 keeps the shape's default
};

// Where a flyer that needs several swipes shows the count still needed.
struct CountTextLayout {
  glm::vec3 position{0.0f};
  glm::vec4 color{1.0f};
  float size = 0.08f;
};

// The finish trigger of the closing road section, in the section's frame.
struct TriggerBox {
  glm::vec3 center{0.0f};
  glm::vec3 size{0.0f};
};

struct ModelDescription;

// A member of a group: another model placed at an offset.
struct ModelMember {
  std::string modelPath;  // below assets/models
  std::shared_ptr<const ModelDescription> model;
  glm::vec3 position{0.0f};
};

struct ModelDescription {
  std::string name;   // file stem, e.g. "apple"
  std::string title;  // the designers' Chinese name, for tools and logs
  ModelKind kind = ModelKind::Flyer;
  std::vector<ModelPart> parts;
  // Exactly one of these is set on a sliceable single model (the boss has bossConfig).
  std::shared_ptr<FlyerConfig> flyerConfig;
  std::shared_ptr<FixityConfig> fixityConfig;
  std::shared_ptr<BossConfig> bossConfig;
  std::optional<CountTextLayout> countText;
  // Groups.
  std::vector<ModelMember> members;
  bool stop = false;  // a fixity group that holds the camera
  // Roads.
  float depth = 0;
  std::optional<TriggerBox> endTrigger;

  // The items a model holds with their counts: one for a single sliceable model, the members'
  // items for a group, nothing for roads and the boss (boss cuts are not counted).
  std::map<std::int32_t, std::int32_t> Items() const;
};

using ModelDescriptionPtr = std::shared_ptr<const ModelDescription>;
