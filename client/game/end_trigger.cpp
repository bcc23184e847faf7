// EndTrigger: ends the level when the camera reaches the finish.
#include "client/game/end_trigger.h"

#include "client/game/game_controller.h"
#include "client/player/player.h"
#include "engine/physics/collider.h"

void EndTrigger::OnTriggerEnter(engine::Collider* other) {
  if (other == nullptr || !other->CompareTag("Role")) return;
  // The rig can leave and re-enter while stopped on the line; the level ends only once.
  if (reached_) return;
  reached_ = true;
  Player::IncreaseLevel();
  GameController::CameraStopMove();
  GameController::ShowCompleted();
}
