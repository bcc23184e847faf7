/*
 * Hashing, Base64 and signature wrapping are handed to the wire library; only the Base64 fallback
 * and the random string are worked out here.
 */
#include "client/util/convert_utils.h"

#include "client/net/wire/digest.h"
#include "client/net/wire/signature_wrap.h"
#include "engine/core/random.h"

std::string ConvertUtils::GetMD5Hash(std::string_view content) { return wire::Digest::Md5Hex(content); }

std::string ConvertUtils::GetSHA1Hash(std::string_view text) { return wire::Digest::Sha1Hex(text); }

std::string ConvertUtils::EncodeBase64(std::string_view content) {
  std::string encoded = wire::Digest::Base64Encode(content);
  // Only an empty input legitimately encodes to nothing.
  if (encoded.empty() && !content.empty()) return std::string(content);
  return encoded;
}

std::string ConvertUtils::GetRandomString() {
  std::string out(6, '0');
  // Relies on Range leaving out its upper bound: SOURCE has 62 characters, so the last valid index
  // is 61.
  for (char& c : out)
    c = SOURCE[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(SOURCE.size())))];
  return out;
}

std::string ConvertUtils::Signwrap(std::string_view token, std::string_view sign) {
  return wire::SignatureWrap::Signwrap(token, sign);
}
