/*
 * Turns picture names into pixels and pixels into PNG data. A name is tried against the registered
 * prefixes first and read as a file only when none matches. Released names collect in a separate
 * set until TakeReleasedPictures empties it. Both registries are process-wide and unlocked, so
 * callers must not use them from several threads at once.
 */
#include "engine/render/picture.h"

#include "engine/core/assets_folder.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <filesystem>
#include <map>
#include <set>

namespace engine {

namespace {
struct Source {
  PictureSource make;
  bool transient = false;
};
std::map<std::string, Source>& Sources() {
  // Built on first use, so a source registered during static initialisation finds the map ready.
  static std::map<std::string, Source> sources;
  return sources;
}
// The source whose prefix the name starts with, if any.
const Source* SourceOf(const std::string& name) {
  // The map runs in ascending order, so where one prefix begins another, the shorter one wins. The
  // returned pointer lasts until that entry is erased.
  for (const auto& [prefix, source] : Sources()) {
    if (name.rfind(prefix, 0) == 0) return &source;
  }
  return nullptr;
}
// A set, so a name released again and again while nothing draws (a headless run) is held once.
std::set<std::string>& Released() {
  static std::set<std::string> names;
  return names;
}
}  // namespace

void SetPictureSource(const std::string& prefix, PictureSource source, bool transient) {
  if (source) {
    Sources()[prefix] = Source{std::move(source), transient};
  } else {
    Sources().erase(prefix);
  }
}

bool IsTransientPicture(const std::string& name) {
  const Source* source = SourceOf(name);
  return source != nullptr && source->transient;
}

void ReleasePicture(const std::string& name) { Released().insert(name); }

std::vector<std::string> TakeReleasedPictures() {
  std::vector<std::string> names(Released().begin(), Released().end());
  Released().clear();
  return names;
}

bool LoadPicture(const std::string& name, Picture& out) {
  // The source's answer is final: if it fails, no file is tried.
  if (const Source* source = SourceOf(name)) return source->make(name, out);
  std::filesystem::path path(name);
  if (path.is_relative()) path = AssetsFolder() / path;
  int w = 0, h = 0, channels = 0;
  // The 4 asks for RGBA whatever the file holds, which the w * h * 4 copy below relies on;
  // `channels` reports the file's own count.
  stbi_uc* data = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
  if (data == nullptr) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

namespace {
bool FitsPixels(int width, int height, const std::vector<uint8_t>& rgba) {
  // Widened before multiplying, so large sizes do not overflow int. A 2 x 2 picture needs 16
  // bytes; a longer buffer passes and its tail is ignored.
  return width > 0 && height > 0 && rgba.size() >= static_cast<size_t>(width) * height * 4;
}
// Appends, since the encoder may deliver its output in several pieces.
void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}
}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  if (!FitsPixels(width, height, rgba)) return false;
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

std::optional<std::string> EncodePng(int width, int height, const std::vector<uint8_t>& rgba) {
  if (!FitsPixels(width, height, rgba)) return std::nullopt;
  std::string png;
  if (stbi_write_png_to_func(&AppendBytes, &png, width, height, 4, rgba.data(), width * 4) == 0) return std::nullopt;
  return png;
}

}  // namespace engine
