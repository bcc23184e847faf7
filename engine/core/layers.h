// The 32 layers: names by index, and masks for physics queries and cameras.
// Unity's built-in names are present from the start; the game adds its own
// ("Obstacle" = 8, "Fragment" = 9) at start-up.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
 public:
  static constexpr int kLayerCount = 32;
  static constexpr uint32_t kEverything = 0xFFFFFFFFu;

  // -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  // Empty for an unnamed layer or an index outside 0..31.
  static std::string LayerToName(int layer);
  // Mask with the bits of the named layers; unknown names are skipped.
  static uint32_t GetMask(std::initializer_list<std::string_view> names);
  static uint32_t MaskOf(int layer) { return (layer >= 0 && layer < kLayerCount) ? (1u << layer) : 0u; }
  static bool Contains(uint32_t mask, int layer) { return (mask & MaskOf(layer)) != 0; }

  // Names a layer; false (and an error) for an index outside 0..31.
  static bool SetLayerName(int layer, std::string name);
  // Back to the built-in names only.
  static void ResetToDefaults();
};

}  // namespace engine
