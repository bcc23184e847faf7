// Decodes PNG and JPEG bytes into 8-bit RGBA pixels (stb_image).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom

  bool Valid() const { return width > 0 && height > 0; }
};

// Returns nullptr when the bytes are not an image stb can read.
std::shared_ptr<DecodedImage> DecodeImage(std::string_view bytes);

}  // namespace engine
