#pragma once
// Digests and Base64 of the wire (request signatures, cache names, report fields), on
// OpenSSL's libcrypto. Texts are taken as their UTF-8 bytes.

#include <optional>
#include <string>
#include <string_view>

namespace wire {

class Digest {
 public:
  // 32 lowercase hexadecimal digits.
  static std::string Md5Hex(std::string_view text);
  // 40 lowercase hexadecimal digits.
  static std::string Sha1Hex(std::string_view text);
  // Standard Base64 with padding.
  static std::string Base64Encode(std::string_view bytes);
  // Standard Base64 with padding; nothing when the text is not valid Base64.
  static std::optional<std::string> Base64Decode(std::string_view text);
};

}  // namespace wire
