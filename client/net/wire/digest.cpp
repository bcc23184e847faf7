/*
 * Wraps OpenSSL's digest and Base64 block functions behind calls that take and return strings. The
 * two hash methods share HexDigest() and differ only in the algorithm they pass. A failed hash
 * throws, while a text that cannot be decoded gives an empty optional.
 */
#include "client/net/wire/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace wire {
namespace {

std::string HexDigest(const EVP_MD* kind, std::string_view text) {
  // Large enough for any OpenSSL digest; length then tells how much was used.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, kind, nullptr) != 1) {
    throw std::runtime_error("digest computation failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex(length * 2, '0');
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 0xAF gives "af". MD5's 16 bytes become 32 characters, SHA-1's 20
    // become 40.
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace

std::string Digest::Md5Hex(std::string_view text) { return HexDigest(EVP_md5(), text); }

std::string Digest::Sha1Hex(std::string_view text) { return HexDigest(EVP_sha1(), text); }

std::string Digest::Base64Encode(std::string_view bytes) {
  // Each started group of 3 bytes takes 4 characters, so 4 bytes need 8. The closing zero that
  // OpenSSL adds falls on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  out.resize(written < 0 ? 0 : static_cast<size_t>(written));
  return out;
}

std::optional<std::string> Digest::Base64Decode(std::string_view text) {
  // Complete Base64 comes in groups of 4 characters, so "TQ=" is refused.
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::string();
  std::string out(3 * (text.size() / 4), '\0');
  const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
  if (written < 0) return std::nullopt;
  // EVP_DecodeBlock keeps the bytes that padding stands for; drop them.
  size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
  // "TQ==" decodes to 3 bytes with 2 padding signs, which leaves the single byte "M".
  out.resize(static_cast<size_t>(written) - padding);
  return out;
}

}  // namespace wire
