// Picture: RGBA pixels the renderer turns into textures, and where they come from.
//
// A texture name is either a file below the assets folder (PNG, decoded with stb_image) or
// a name with a registered prefix ("generated:<sprite>"), whose source makes the pixels; the
// UI registers the source of its generated sprites, so this module needs no UI knowledge.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top first
};

using PictureSource = std::function<bool(const std::string& name, Picture& out)>;

// Names starting with `prefix` are made by `source` from now on (an empty source removes it).
void SetPictureSource(const std::string& prefix, PictureSource source);
// False when the name has no source and no readable file.
bool LoadPicture(const std::string& name, Picture& out);
// Writes RGBA pixels (rows top first) as a PNG file.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace engine
