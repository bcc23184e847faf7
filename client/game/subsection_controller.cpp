// SubsectionController: lays out fixities and flyer gates of one section.
#include "client/game/subsection_controller.h"

#include "client/config/config_manager.h"
#include "client/game/fixity_controller.h"
#include "client/game/fixity_group_controller.h"
#include "client/game/flyer_trigger.h"
#include "client/game/game_controller.h"
#include "client/game/model_factory.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"

namespace {
// Height at which fixities stand on the road surface.
constexpr float kFixityHeight = 0.5f;
}  // namespace

void SubsectionController::Start() { RefreshSubsection(); }

void SubsectionController::RefreshSubsection() {
  if (!config) return;
  if (config->fixities) {
    for (const FixityDataPtr& data : *config->fixities) {
      if (data) GenerateFixity(*data);
    }
  }
  if (config->flyers) {
    for (const FlyerDataPtr& data : *config->flyers) {
      if (data) GenerateFlyer(*data);
    }
  }
}

engine::GameObject* SubsectionController::GenerateFixity(const FixityData& data) {
  const FixityModelConfig* model = ConfigManager::GetFixityModelConfig(data.fixityId);
  engine::GameObject* prefab = model != nullptr ? ModelFactory::Load(model->model, model->modelPath) : nullptr;
  if (prefab == nullptr) {
    engine::Log::Error("fixity model {} is not in the catalogue", data.fixityId);
    return nullptr;
  }
  const float depth = transform()->position().z + data.location;
  engine::GameObject* fixity = engine::Instantiate(prefab);
  if (fixity == nullptr) return nullptr;
  fixity->transform()->SetPosition(glm::vec3(data.xOffset, kFixityHeight, depth));
  if (data.scale > 0.0f) fixity->transform()->SetLocalScale(glm::vec3(data.scale));
  if (auto* group = fixity->GetComponent<FixityGroupController>()) {
    group->fixityData = data;
  } else {
    fixity->AddComponent<FixityController>()->fixityData = data;
  }
  return fixity;
}

void SubsectionController::GenerateFlyer(const FlyerData& data) {
  engine::GameObject* model = GameController::FlyerTriggerModel();
  if (model == nullptr) return;
  engine::GameObject* gate = engine::Instantiate(model);
  if (gate == nullptr) return;
  gate->transform()->SetPosition(glm::vec3(0.0f, 0.0f, transform()->position().z + data.location));
  gate->AddComponent<FlyerTrigger>()->flyerData = data;
}
