/*
 * Percent-escapes text byte by byte and reads it back, singly or as whole form bodies. The form
 * methods handle the pairs and leave each key and value to Encode and Decode. Decoding accepts
 * more than encoding produces: "+" and lower-case hex digits are read but never written.
 */
#include "client/net/wire/url_codec.h"

namespace wire {
namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

// The -1 for a non-digit is how Decode tells an escape from a stray percent sign.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UrlCodec::Encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // As unsigned, a byte above 127 stays positive, so c >> 4 is a valid index into kHex: 0xE9
    // becomes "%E9".
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string UrlCodec::Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string UrlCodec::EncodeForm(const ParamMap& params) {
  std::string out;
  for (const auto& [key, value] : params) {
    if (!out.empty()) out.push_back('&');
    out += Encode(key);
    out.push_back('=');
    out += Encode(value);
  }
  return out;
}

ParamMap UrlCodec::DecodeForm(std::string_view body) {
  ParamMap params;
  while (!body.empty()) {
    const size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    // Splitting comes before decoding, so an escaped "%26" or "%3D" stays part of its value. Only
    // the first "=" splits: "a=b=c" gives a the value "b=c".
    const std::string key = Decode(pair.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? std::string() : Decode(pair.substr(eq + 1));
    params[key] = value;
  }
  return params;
}

}  // namespace wire
