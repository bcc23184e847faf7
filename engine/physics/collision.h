// Collision: the record handed to OnCollisionEnter and OnCollisionExit.
#pragma once

#include "engine/physics/physics_types.h"
