// Digests, Base64 and random identifiers for the request signatures and the ad reports.
// The digests are the wire library's, so the client and the server hash the same way.
#pragma once

#include <string>
#include <string_view>

class ConvertUtils {
 public:
  // The alphabet of GetRandomString.
  static constexpr std::string_view SOURCE = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

  // 32 lowercase hexadecimal digits of the UTF-8 bytes.
  static std::string GetMD5Hash(std::string_view content);
  // 40 lowercase hexadecimal digits of the UTF-8 bytes.
  static std::string GetSHA1Hash(std::string_view text);
  // Standard Base64 of the UTF-8 bytes; the input unchanged if encoding fails.
  static std::string EncodeBase64(std::string_view content);
  // Six characters drawn uniformly and independently from SOURCE, on the engine's random
  // source (so a seeded bot replays the same nonces).
  static std::string GetRandomString();
  // The game-server signature wrap of `sign` under the login token.
  static std::string Signwrap(std::string_view token, std::string_view sign);
};
