// Random identifiers for the SDK stand-ins (tokens, device ids), from the system's entropy:
// never from the game's seeded random source, which a seeded run must not see move.
#pragma once

#include <string>

namespace engine {

// `digits` lowercase hexadecimal digits.
std::string RandomHex(size_t digits);

}  // namespace engine
