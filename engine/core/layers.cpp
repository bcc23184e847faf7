/*
 * Keeps one process-wide table of layer names, which the lookups and mask building read and
 * SetLayerName and ResetToDefaults change.
 */
#include "engine/core/layers.h"

#include <array>

#include "engine/core/log.h"

namespace engine {

namespace {

std::array<std::string, LayerMask::kLayerCount> Defaults() {
  std::array<std::string, LayerMask::kLayerCount> names;
  names[0] = "Default";
  names[1] = "TransparentFX";
  names[2] = "Ignore Raycast";
  names[4] = "Water";
  names[5] = "UI";
  return names;
}

// The table is built on the first call, so it is ready even for code running during static
// initialisation.
std::array<std::string, LayerMask::kLayerCount>& Names() {
  static std::array<std::string, LayerMask::kLayerCount> names = Defaults();
  return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so an empty query would otherwise match the first of them,
  // layer 3 in the defaults.
  if (name.empty()) return -1;
  const auto& names = Names();
  for (int i = 0; i < kLayerCount; ++i) {
    if (names[static_cast<size_t>(i)] == name) return i;
  }
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return {};
  return Names()[static_cast<size_t>(layer)];
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  // With the defaults, "Default" and "UI" give 1 | 32 = 33; an unknown name becomes -1, which
  // MaskOf turns into 0.
  for (std::string_view name : names) mask |= MaskOf(NameToLayer(name));
  return mask;
}

bool LayerMask::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= kLayerCount) {
    Log::Error("LayerMask::SetLayerName: layer {} is outside 0..31", layer);
    return false;
  }
  Names()[static_cast<size_t>(layer)] = std::move(name);
  return true;
}

void LayerMask::ResetToDefaults() { Names() = Defaults(); }

}  // namespace engine
