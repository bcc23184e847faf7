// FlyerTrigger: spawns the flyer model for its path.
#include "client/game/flyer_trigger.h"

#include "client/config/config_manager.h"
#include "client/game/flyer_controller.h"
#include "client/game/flyer_group_controller.h"
#include "client/game/model_factory.h"
#include "client/game/slash_item.h"
#include "engine/core/object_ops.h"
#include "engine/physics/collider.h"

void FlyerTrigger::OnTriggerEnter(engine::Collider* other) {
  if (other == nullptr || !other->CompareTag("Role")) return;
  // One order is one flyer, however often the rig's collider touches the gate.
  if (launched_) return;
  // Set before the spawn, so a path whose model cannot be created is not tried again on the next
  // touch.
  launched_ = true;
  GenerateFlyer(flyerData);
}

engine::GameObject* FlyerTrigger::GenerateFlyer(const FlyerData& flyerData) {
  const FlyerModelConfig* model = ConfigManager::GetFlyerModelConfig(flyerData.flyerId);
  if (model == nullptr) return nullptr;
  engine::GameObject* flyer = engine::Instantiate(ModelFactory::Load(model->model, model->modelPath));
  if (flyer == nullptr) return nullptr;
  const glm::vec3 scale(flyerData.scale);
  // Tested first because a group model brings its own controller, and adding a plain
  // FlyerController would give it a second one.
  if (auto* group = flyer->GetComponent<FlyerGroupController>()) {
    flyer->transform()->SetLocalScale(scale);
    group->flyerData = flyerData;
    return flyer;
  }
  if (flyer->GetComponent<SlashItem>() != nullptr) {
    flyer->transform()->SetLocalScale(scale);
    // The data has to be in place before the controller's Start, which builds the path from it.
    flyer->AddComponent<FlyerController>()->flyerData = flyerData;
    return flyer;
  }
  // The instance already exists at this point, so a model with neither component must be removed.
  engine::Destroy(flyer);
  return nullptr;
}
