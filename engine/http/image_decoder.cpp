/*
 * Decodes an encoded image held in memory through stb_image and copies the pixels into a vector,
 * so callers never own or free stb's buffer.
 */
#include "engine/http/image_decoder.h"

#include <stb_image.h>  // Debian's libstb carries the implementation; only the declarations here.

#include <cstring>
#include <limits>

namespace engine {

std::shared_ptr<DecodedImage> DecodeImage(std::string_view bytes) {
  // stb takes the length as an int; a larger size would be mangled by the cast below.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    return nullptr;
  }
  int w = 0, h = 0, channels = 0;
  // The last argument forces four channels whatever the file holds, so a 2x3 image always fills 2
  // * 3 * 4 = 24 bytes.
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (pixels == nullptr) return nullptr;
  auto image = std::make_shared<DecodedImage>();
  image->width = w;
  image->height = h;
  image->rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  std::memcpy(image->rgba.data(), pixels, image->rgba.size());
  stbi_image_free(pixels);
  return image;
}

}  // namespace engine
