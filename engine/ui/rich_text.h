// RichText: the markup subset UI texts use — <b>, <size=n>, <color=#RRGGBB> and #RRGGBBAA
// (and a few colour names), and <noparse>...</noparse> around text shown exactly as typed —
// parsed into styled runs.
//
// As in the text components players know, markup that is not understood (an unknown tag, a
// bad value, a closing tag with nothing open) is shown as typed rather than dropped, so a
// typo in designer data is visible instead of silently losing characters. Tags left open at
// the end simply apply to the rest of the text.
#pragma once

#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <vector>

namespace engine {

struct TextRun {
  std::u32string text;
  bool bold = false;
  std::optional<float> size;       // pixel size; none = the component's font size
  std::optional<glm::vec4> color;  // none = the component's colour
};

class RichText {
 public:
  // Splits marked-up UTF-8 text into runs; line breaks stay inside the runs' text.
  static std::vector<TextRun> Parse(const std::string& text, bool richText = true);
  // The text without its understood markup.
  static std::string StripTags(const std::string& text);
  // Text from outside (a player's name) made safe to put into markup: every "<" is shown as
  // typed, so the text can neither style itself nor close the tags around it.
  static std::string Escape(const std::string& text);
  // "#RRGGBB", "#RRGGBBAA" or a known colour name; none when not understood.
  static std::optional<glm::vec4> ParseColor(const std::string& value);
};

}  // namespace engine
