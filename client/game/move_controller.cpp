// MoveController: per-frame drift.
#include "client/game/move_controller.h"

void MoveController::Update() { transform()->Translate(velocity, engine::Space::Self); }
