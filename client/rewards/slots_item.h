// SlotsItem: marks one symbol cell of a reel strip. It carries nothing: the reel machine finds
// its cells by this marker and draws each through the cell's Image.
#pragma once

#include "engine/core/component.h"

class SlotsItem : public engine::Behaviour<SlotsItem> {};
