/*
 * Turns marked-up text into runs of equal style in one pass over the decoded characters. Parse
 * keeps a stack of open tags and a current run; each understood tag closes the run and starts
 * another whose style is worked out afresh from the stack. StripTags joins the text of those runs,
 * while Escape writes markup that Parse turns back into the literal character.
 */
#include "engine/ui/rich_text.h"

#include "engine/render/font.h"

#include <cctype>
#include <charconv>

namespace engine {

namespace {

enum class TagKind { Bold, Size, Color };

// One open tag on the stack. The kind decides which value applies; for bold the kind alone is
// enough.
struct Style {
  TagKind kind;
  bool bold = false;
  std::optional<float> size;
  std::optional<glm::vec4> color;
};

int Hex(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  return -1;
}

// Gives an empty string as soon as one character is outside ASCII, so such a tag matches no name
// and is shown as typed.
std::string Ascii(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c > 0x7F) return {};
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string Lower(std::string s) {
  // The cast matters: tolower is undefined for negative char values other than EOF.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::optional<glm::vec4> RichText::ParseColor(const std::string& raw) {
  std::string value = raw;
  // Quotes come off only as a matching pair; the length check keeps a lone quote from counting as
  // both ends.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  if (!value.empty() && value[0] == '#') {
    const size_t n = value.size() - 1;
    if (n != 6 && n != 8) return std::nullopt;
    // Alpha starts at 1 and is replaced only by the eight-digit form. For example #FF8000 gives 1,
    // 128/255 (about 0.502), 0 and alpha 1.
    float ch[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < n / 2; ++i) {
      int hi = Hex(static_cast<unsigned char>(value[1 + 2 * i]));
      int lo = Hex(static_cast<unsigned char>(value[2 + 2 * i]));
      if (hi < 0 || lo < 0) return std::nullopt;
      ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return glm::vec4(ch[0], ch[1], ch[2], ch[3]);
  }
  static const std::pair<const char*, glm::vec4> kNames[] = {
      {"white", {1, 1, 1, 1}},  {"black", {0, 0, 0, 1}},      {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}}, {"blue", {0, 0, 1, 1}},     {"yellow", {1, 1, 0, 1}},
      {"orange", {1, 0.647f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
  };
  const std::string lower = Lower(value);
  for (const auto& [name, color] : kNames) {
    if (lower == name) return color;
  }
  return std::nullopt;
}

std::vector<TextRun> RichText::Parse(const std::string& utf8, bool richText) {
  const std::u32string text = DecodeUtf8(utf8);
  std::vector<TextRun> runs;
  if (!richText) {
    if (!text.empty()) {
      TextRun run;
      run.text = text;
      runs.push_back(run);
    }
    return runs;
  }
  std::vector<Style> stack;
  TextRun current;

  // Walks from the outermost tag inwards, so the innermost open size or colour wins and bold holds
  // while at least one bold tag is open.
  auto styleNow = [&]() {
    TextRun r;
    for (const auto& s : stack) {
      if (s.kind == TagKind::Bold) r.bold = true;
      if (s.kind == TagKind::Size) r.size = s.size;
      if (s.kind == TagKind::Color) r.color = s.color;
    }
    return r;
  };
  // Empty runs are dropped, so adjacent tags leave no blank entries. It must run before the stack
  // changes, because the text gathered so far belongs to the old style.
  auto flush = [&]() {
    if (!current.text.empty()) runs.push_back(current);
    current = styleNow();
  };

  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != U'<') {
      current.text.push_back(text[i++]);
      continue;
    }
    const size_t close = text.find(U'>', i + 1);
    if (close == std::u32string::npos) {
      current.text.append(text, i, std::u32string::npos);
      break;
    }
    const std::string tag = Ascii(text.substr(i + 1, close - i - 1));
    if (Lower(tag) == "noparse") {
      static const std::u32string kEnd = U"</noparse>";
      const size_t end = text.find(kEnd, close + 1);
      // Inner text joins the current run without a style change. Without an end marker the rest of
      // the text is taken literally. For "<noparse>a</noparse>" close is 8 and end is 10, so one
      // character is copied.
      current.text.append(text, close + 1, end == std::u32string::npos ? std::u32string::npos : end - close - 1);
      if (end == std::u32string::npos) break;
      i = end + kEnd.size();
      continue;
    }
    bool understood = false;
    if (!tag.empty() && tag[0] == '/') {
      const std::string name = Lower(tag.substr(1));
      TagKind kind;
      bool known = true;
      if (name == "b") kind = TagKind::Bold;
      else if (name == "size") kind = TagKind::Size;
      else if (name == "color") kind = TagKind::Color;
      else known = false;
      if (known) {
        // Closes the innermost tag of this kind even when other kinds were opened after it: in
        // "<b><color=red>x</b>y" the y is no longer bold but stays red.
        for (size_t k = stack.size(); k-- > 0;) {
          if (stack[k].kind == kind) {
            flush();
            stack.erase(stack.begin() + static_cast<ptrdiff_t>(k));
            current = styleNow();
            understood = true;
            break;
          }
        }
      }
    } else {
      const size_t eq = tag.find('=');
      const std::string name = Lower(tag.substr(0, eq));
      const std::string value = eq == std::string::npos ? std::string() : tag.substr(eq + 1);
      if (name == "b" && eq == std::string::npos) {
        flush();
        stack.push_back(Style{TagKind::Bold, true, std::nullopt, std::nullopt});
        understood = true;
      } else if (name == "size" && !value.empty()) {
        float px = 0;
        auto res = std::from_chars(value.data(), value.data() + value.size(), px);
        // The whole value must be a number above zero, so "12px", "0" and "-4" leave the tag as
        // plain text.
        if (res.ec == std::errc() && res.ptr == value.data() + value.size() && px > 0) {
          flush();
          stack.push_back(Style{TagKind::Size, false, px, std::nullopt});
          understood = true;
        }
      } else if (name == "color") {
        if (auto c = ParseColor(value)) {
          flush();
          stack.push_back(Style{TagKind::Color, false, std::nullopt, c});
          understood = true;
        }
      }
    }
    if (understood) {
      current = styleNow();
      i = close + 1;
    } else {
      // Consumes just the "<", so a real tag further on is still found: in "1 < 2 <b>x" the first
      // try reads up to the ">" of the bold tag and fails, then the scan reaches "<b>" by itself.
      current.text.push_back(text[i++]);
    }
  }
  if (!current.text.empty()) runs.push_back(current);
  return runs;
}

std::string RichText::Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Working byte by byte is enough, since in UTF-8 the "<" byte never occurs inside a longer
  // sequence.
  for (char c : text) {
    if (c == '<') {
      out += "<noparse><</noparse>";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string RichText::StripTags(const std::string& text) {
  std::u32string out;
  for (const auto& run : Parse(text)) out += run.text;
  return EncodeUtf8(out);
}

}  // namespace engine
