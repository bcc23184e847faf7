// Where the designer data (catalogue, models, layouts, sprites, sounds) lives on disk.
//
// One answer for every module that reads assets, so a tool started from any working folder
// finds the same files as the tests do.
#pragma once

#include <filesystem>

namespace engine {

// The assets folder, searched in this order:
//   1. LUNAVEO_ASSETS, when set;
//   2. LUNAVEO_SOURCE_DIR/assets, when set (tests run with it);
//   3. the nearest "assets" folder holding a catalogue, walking up from the working folder;
//   4. the same walk up from the running executable's folder (a build tree sits in the source);
//   5. the source tree this binary was built from.
// Falls back to the relative "assets" so a missing folder shows up in the caller's error.
std::filesystem::path AssetsFolder();

}  // namespace engine
