// Picture: RGBA pixels the renderer turns into textures, and where they come from.
//
// A texture name is either a file below the assets folder (PNG, decoded with stb_image) or
// a name with a registered prefix ("generated:<sprite>"), whose source makes the pixels; the
// UI registers the source of its generated sprites, so this module needs no UI knowledge.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
// A `transient` source's pictures come and go (a box's text drawn anew on every key): the
// renderer gives each a texture of its own, which ReleasePicture frees, instead of packing
// it for good with the lasting pictures.
void SetPictureSource(const std::string& prefix, PictureSource source, bool transient = false);
bool IsTransientPicture(const std::string& name);
// The picture of this name is gone or changed: the renderer frees what it holds of it and
// loads it again if it is drawn again. Main thread.
void ReleasePicture(const std::string& name);
// The names released since the last call; the renderer drains them.
std::vector<std::string> TakeReleasedPictures();
// False when the name has no source and no readable file.
bool LoadPicture(const std::string& name, Picture& out);
// Writes RGBA pixels (rows top first) as a PNG file.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
// The same pixels as PNG bytes in memory; nothing when the size does not match the pixels.
std::optional<std::string> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace engine
