/*
 * Expands brace items against an argument list in one left-to-right pass over the pattern. Each
 * item is cut into an index, an alignment and a specifier; the chosen argument turns itself into
 * text through FormatArg::Write, and that text is padded before it joins the output. Pattern
 * errors leave through Malformed, which throws, so a caller never receives a half-built text.
 */
#include "client/util/text_format.h"

#include "client/util/number_format.h"

#include <stdexcept>

namespace {

[[noreturn]] void Malformed(std::string_view pattern, std::string_view why) {
  throw std::invalid_argument("format \"" + std::string(pattern) + "\": " + std::string(why));
}

// Characters, not bytes: UTF-8 continuation bytes do not start a character.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

// Spaces may surround the number but not split it: " 12 " gives 12, "1 2" fails. On failure out
// keeps its old value.
bool ParseInt(std::string_view text, long& out) {
  std::size_t i = 0;
  bool negative = false;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  if (i >= text.size()) return false;
  long value = 0;
  for (; i < text.size() && text[i] != ' '; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    // Tested after each digit, so value peaks at 10,000,009 and cannot overflow even a 32-bit
    // long. It also limits padding to a million characters.
    if (value > 1'000'000) return false;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return false;
  out = negative ? -value : value;
  return true;
}

}  // namespace

std::string FormatArg::Write(std::string_view specifier) const {
  struct Writer {
    std::string_view specifier;
    std::string operator()(std::int64_t v) const { return NumberFormat::Apply(v, specifier); }
    std::string operator()(std::uint64_t v) const {
      // Beyond INT64_MAX the signed cast would turn the value negative, so larger ones take the
      // path below.
      if (v <= static_cast<std::uint64_t>(INT64_MAX)) return NumberFormat::Apply(static_cast<std::int64_t>(v), specifier);
      return specifier.empty() ? std::to_string(v) : NumberFormat::Apply(static_cast<double>(v), specifier);
    }
    // Booleans and strings ignore the specifier.
    std::string operator()(bool v) const { return v ? "True" : "False"; }
    std::string operator()(float v) const {
      return specifier.empty() ? NumberFormat::Shortest(v) : NumberFormat::Apply(static_cast<double>(v), specifier);
    }
    std::string operator()(double v) const {
      return specifier.empty() ? NumberFormat::Shortest(v) : NumberFormat::Apply(v, specifier);
    }
    std::string operator()(const std::string& v) const { return v; }
  };
  return std::visit(Writer{specifier}, value_);
}

std::string TextFormat::Format(std::string_view pattern, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '}') {
      if (i + 1 < pattern.size() && pattern[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      Malformed(pattern, "a lone '}'");
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    // The first '}' ends the item, so a specifier cannot contain one.
    const auto close = pattern.find('}', i + 1);
    if (close == std::string_view::npos) Malformed(pattern, "an item is not closed");
    const std::string_view item = pattern.substr(i + 1, close - i - 1);
    i = close + 1;

    const auto colon = item.find(':');
    // The colon is split off before the comma is sought, so the comma in "0:###,###" stays in the
    // specifier. "0,6:F2" gives index 0, alignment 6 and specifier "F2". Without a colon, npos
    // makes substr take the whole item.
    const std::string_view head = item.substr(0, colon);
    const std::string_view specifier = colon == std::string_view::npos ? std::string_view{} : item.substr(colon + 1);
    const auto comma = head.find(',');
    long index = 0;
    long alignment = 0;
    if (!ParseInt(head.substr(0, comma), index) || index < 0)
      Malformed(pattern, "an item has no valid index");
    if (comma != std::string_view::npos && !ParseInt(head.substr(comma + 1), alignment))
      Malformed(pattern, "an item has no valid alignment");
    if (static_cast<std::size_t>(index) >= args.size()) Malformed(pattern, "an index has no argument");

    std::string text = args[static_cast<std::size_t>(index)].Write(specifier);
    // With alignment -6, "第3天" counts as 3 characters, though it has 7 bytes, and gets 3 spaces
    // after it.
    const std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
    const std::size_t length = CharacterCount(text);
    if (length < width) {
      // Positive alignment right-aligns, negative left-aligns.
      if (alignment > 0) text.insert(0, width - length, ' ');
      else text.append(width - length, ' ');
    }
    out += text;
  }
  return out;
}
