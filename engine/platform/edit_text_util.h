// EditTextUtil: the native part's text-to-picture call, which the chat box uses to show what is
// typed as an image ("com.vorn.sdk.korveledittext.EditTextUtil.getStringPicture"). On the
// desktop and headless builds the text is rasterised with FreeType through the engine's fonts
// and handed back as PNG bytes in a text value.
//
//   getStringPicture(text, fontName, size, r, g, b, a, maxWidth) -> PNG bytes, or nothing for
//   an empty text
//
// Lines break at "\n" and wherever the next character would pass maxWidth pixels. An empty
// font name means the UI's font; a font file that cannot be read falls back to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct TextPictureStyle {
  std::string font;  // a font file, or empty for the UI's font
  int size = 54;     // pixels
  uint8_t r = 0, g = 0, b = 0, a = 255;
  int maxWidth = 660;  // pixels; 0 or less: no wrapping
};

class EditTextUtil {
 public:
  static constexpr const char* kClass = "com.vorn.sdk.korveledittext.EditTextUtil";

  // The text's picture encoded as PNG; nothing for an empty text or when no font is installed.
  static std::optional<std::string> GetStringPicture(const std::string& text, const TextPictureStyle& style);
  // Declares the class on the native bridge (the native part does, for every build).
  static void Register();
};

}  // namespace engine
