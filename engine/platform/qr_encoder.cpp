#include "engine/platform/qr_encoder.h"

#include <qrcodegen.hpp>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "engine/core/log.h"

namespace engine {

namespace {
constexpr int kQuietModules = 4;
}

Picture QrEncoder::Encode(const std::string& text, int width, int height) {
  Picture out;
  if (width <= 0 || height <= 0) return out;
  std::optional<qrcodegen::QrCode> code;
  try {
    code = qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
  } catch (const std::exception& e) {
    Log::Warning("qr: the text does not fit a code: {}", e.what());
    return out;
  }
  const int modules = code->getSize() + 2 * kQuietModules;
  // Whole pixels per module keep every module the same size, which scanners rely on; a size
  // smaller than the module count still gets a (blurred) one-pixel-per-module code.
  const int scale = std::max(1, std::min(width, height) / modules);
  const int offsetX = (width - modules * scale) / 2;
  const int offsetY = (height - modules * scale) / 2;
  out.width = width;
  out.height = height;
  out.rgba.assign(static_cast<size_t>(width) * height * 4, 255);
  for (int y = 0; y < height; ++y) {
    const int my = (y - offsetY) / scale - kQuietModules;
    if (y < offsetY) continue;
    for (int x = offsetX; x < width; ++x) {
      const int mx = (x - offsetX) / scale - kQuietModules;
      if (!code->getModule(mx, my)) continue;  // outside the code reads as light
      uint8_t* p = &out.rgba[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = p[1] = p[2] = 0;
    }
  }
  return out;
}

}  // namespace engine
