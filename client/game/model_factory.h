// ModelFactory: turns the designer's procedural model files (assets/models) into the
// templates the game scene copies: a flyer with its slicing config, a group with its
// members, a fixity or the boss, a road section with its finish line.
//
// Each model file becomes one named template (engine::Resources) the first time it is
// asked for, so a level that spawns the same apple twenty times reads and meshes the file
// once. Sliceable objects are built as one mesh painted per part: the slicer cuts one mesh,
// and the colours then survive the cut on both halves.
#pragma once

#include <string>
#include <vector>

#include "client/config/model_description.h"
#include "engine/mesh/mesh.h"

namespace engine {
class GameObject;
}

class ModelFactory {
 public:
  // The template of a catalogue model, built on first use and named after its file
  // ("flyers/apple.json"); nullptr for a missing model.
  static engine::GameObject* Load(const ModelDescriptionPtr& model, const std::string& path);

  // One mesh from a model's parts, each painted its colour.
  static engine::Mesh BuildMesh(const std::vector<ModelPart>& parts);

  // The scene's fixed models, built in code: the invisible flyer gate, the weapon and the
  // speed line.
  static engine::GameObject* FlyerTriggerTemplate();
  static engine::GameObject* WeaponTemplate();
  static engine::GameObject* SpeedLineTemplate();
};
