/*
 * Screens a decoded form so that it has one reading and holds only text. FormFault compares the
 * raw body with the decoded map to find a repeated key, then runs IsUtf8 over each decoded name
 * and value. It returns a fixed message for the first fault found, or null, and no state is kept
 * between calls.
 */
#include "server/form_checks.h"

namespace server {

namespace {

// The form reader keeps one entry per key, so fewer entries than pairs means a repeat.
bool HasRepeatedKey(std::string_view body, std::size_t entries) {
  std::size_t pairs = 0;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    // Empty segments are skipped, so "a=1&&b=2&" counts as two pairs, while "a=1&a=2" counts two
    // against one map entry.
    if (end > start) ++pairs;
    start = end + 1;
  }
  return pairs != entries;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    int more = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      return false;
    }
    // The lead byte and all its continuation bytes must fit: E2 82 at the end leaves 2 bytes where
    // more is 2, so it is refused before p[2] is read.
    if (end - p <= more) return false;
    if (p[1] < low || p[1] > high) return false;
    for (int i = 2; i <= more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += more + 1;
  }
  return true;
}

const char* FormFault(std::string_view body, const wire::ParamMap& params) {
  if (HasRepeatedKey(body, params.size())) return "repeated parameter";
  for (const auto& [key, value] : params) {
    if (!IsUtf8(key)) return "parameter name is not UTF-8";
    if (!IsUtf8(value)) return "parameter value is not UTF-8";
  }
  return nullptr;
}

}  // namespace server
