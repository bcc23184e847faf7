// CloudController: scatter and drift of the background clouds.
#include "client/game/cloud_controller.h"

#include <glm/geometric.hpp>

#include "engine/core/object_ops.h"
#include "engine/core/random_tool.h"

void CloudController::Start() {
  // Lower bounds of 1 keep the vector away from zero length, which normalize cannot handle; the
  // small y range keeps the drift nearly level.
  dic = glm::normalize(glm::vec3(RandomTool::Get(1, 100) / 100.0f, RandomTool::Get(1, 5) / 100.0f,
                                 RandomTool::Get(1, 100) / 100.0f));
  velocity.clear();
  for (auto& cloud : clouds) {
    const glm::vec3 p(RandomTool::Get(-800, 800) / 100.0f, RandomTool::Get(800, 1200) / 100.0f,
                      RandomTool::Get(2000, 8000) / 100.0f);
    // A draw of 60 gives 60 / 100 / 60 = 0.01 units per frame.
    const float speed = RandomTool::Get(10, 100) / 100.0f / 60.0f;
    // Stored for an empty cloud reference too, so velocity[i] keeps matching clouds[i].
    velocity.push_back(speed);
    if (cloud) cloud->transform()->SetPosition(p);
  }
}

void CloudController::Update() {
  for (size_t i = 0; i < clouds.size() && i < velocity.size(); ++i) {
    if (!clouds[i]) continue;
    engine::Transform* t = clouds[i]->transform();
    t->SetPosition(t->position() + dic * velocity[i]);
  }
}

void CloudController::OnCloned(const engine::CloneMap& map) {
  for (auto& cloud : clouds) map.Remap(cloud);
}
