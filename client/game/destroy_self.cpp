// DestroySelf: timed removal on game time.
#include "client/game/destroy_self.h"

#include "engine/core/object_ops.h"

void DestroySelf::Start() { engine::Destroy(gameObject(), time); }
