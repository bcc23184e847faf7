#include "engine/core/assets_folder.h"

#include <cstdlib>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;

// An assets folder is recognised by its catalogue, not by its name alone: a build tree may
// hold an unrelated "assets" folder of its own.
bool HoldsAssets(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir / "assets" / "catalogue", ec);
}

fs::path WalkUp(fs::path dir) {
  std::error_code ec;
  for (; !dir.empty(); dir = dir.parent_path()) {
    if (HoldsAssets(dir)) return dir / "assets";
    if (dir == dir.parent_path()) break;
  }
  return {};
}

}  // namespace

fs::path AssetsFolder() {
  if (const char* assets = std::getenv("LUNAVEO_ASSETS"); assets && *assets) return assets;
  if (const char* source = std::getenv("LUNAVEO_SOURCE_DIR"); source && *source) return fs::path(source) / "assets";
  std::error_code ec;
  if (fs::path found = WalkUp(fs::current_path(ec)); !found.empty()) return found;
  if (fs::path exe = fs::read_symlink("/proc/self/exe", ec); !ec) {
    if (fs::path found = WalkUp(exe.parent_path()); !found.empty()) return found;
  }
#ifdef LUNAVEO_SOURCE_ROOT
  if (HoldsAssets(LUNAVEO_SOURCE_ROOT)) return fs::path(LUNAVEO_SOURCE_ROOT) / "assets";
#endif
  return "assets";
}

}  // namespace engine
