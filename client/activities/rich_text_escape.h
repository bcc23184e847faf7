// Text from other players (names, messages) goes into rich-text labels through this, so a
// name that looks like markup is shown as typed and cannot restyle the rest of the label.
#pragma once

#include <string>

namespace activities {

// Replaces every '<' with the full-width '＜', which no tag starts with.
inline std::string EscapeRichText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<') out += "\xEF\xBC\x9C";
    else out += c;
  }
  return out;
}

}  // namespace activities
