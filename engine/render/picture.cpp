#include "engine/render/picture.h"

#include "engine/core/assets_folder.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <filesystem>
#include <map>

namespace engine {

namespace {
std::map<std::string, PictureSource>& Sources() {
  static std::map<std::string, PictureSource> sources;
  return sources;
}
}  // namespace

void SetPictureSource(const std::string& prefix, PictureSource source) {
  if (source) {
    Sources()[prefix] = std::move(source);
  } else {
    Sources().erase(prefix);
  }
}

bool LoadPicture(const std::string& name, Picture& out) {
  for (const auto& [prefix, source] : Sources()) {
    if (name.rfind(prefix, 0) == 0) return source(name, out);
  }
  std::filesystem::path path(name);
  if (path.is_relative()) path = AssetsFolder() / path;
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
  if (data == nullptr) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return false;
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace engine
