#pragma once
// The signature wrap: a keyed chain of seven stages that turns the game-server request digest
// into the value actually sent, so a digest copied from one login's traffic is useless with
// another login's token. Each stage maps lowercase hexadecimal to lowercase hexadecimal of the
// same length. The game server runs the same chain to check a request; the stages are written
// down, with worked examples, in docs/protocol.md.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

class SignatureWrap {
 public:
  using Key = std::array<uint8_t, 16>;
  static constexpr int kStageCount = 7;

  // The wrapped digest; the digest unchanged when the token carries no wrap key (empty, not
  // three "_"-separated sections, or a middle section of 80 characters or fewer) or when the
  // digest is not lowercase hexadecimal.
  static std::string Signwrap(std::string_view token, std::string_view digest);

  // The wrap key of a token: bytes 0, 5, 10, ..., 75 of its middle section; false when the
  // token carries none.
  static bool KeyOf(std::string_view token, Key& key);

  // Stage `stage` (1 to 7) applied to lowercase hexadecimal `hex`.
  static std::string ApplyStage(int stage, const Key& key, std::string_view hex);
  static const char* StageName(int stage);
};

}  // namespace wire
