#include "client/net/wire/signature_wrap.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace wire {
namespace {

using Nibbles = std::vector<uint8_t>;
using Key = SignatureWrap::Key;

constexpr size_t kKeyStride = 5;
constexpr size_t kMinMiddleLength = 81;

bool IsLowerHex(std::string_view text) {
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Nibbles ToNibbles(std::string_view hex) {
  Nibbles n(hex.size());
  for (size_t i = 0; i < hex.size(); ++i) {
    n[i] = static_cast<uint8_t>(hex[i] <= '9' ? hex[i] - '0' : hex[i] - 'a' + 10);
  }
  return n;
}

std::string ToHex(const Nibbles& n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex(n.size(), '0');
  for (size_t i = 0; i < n.size(); ++i) hex[i] = kHex[n[i] & 15];
  return hex;
}

// 1. add: every digit moves by the key byte of its position.
void Add(Nibbles& n, const Key& k) {
  for (size_t i = 0; i < n.size(); ++i) n[i] = static_cast<uint8_t>((n[i] + k[i % 16]) % 16);
}

// 2. chain: each digit is masked by a value that depends on every digit before it, so one
// changed digit changes the whole tail.
void Chain(Nibbles& n, const Key& k) {
  uint8_t c = k[15] % 16;
  for (size_t i = 0; i < n.size(); ++i) {
    n[i] = static_cast<uint8_t>(n[i] ^ c);
    c = static_cast<uint8_t>((n[i] + k[i % 16]) % 16);
  }
}

// 3. swap: positions are exchanged along a key-driven walk.
void Swap(Nibbles& n, const Key& k) {
  const size_t size = n.size();
  for (size_t i = 0; i < size; ++i) std::swap(n[i], n[(i + k[i % 16]) % size]);
}

// 4. substitute: a 16-entry table shuffled by the key replaces each digit.
void Substitute(Nibbles& n, const Key& k) {
  std::array<uint8_t, 16> table;
  std::iota(table.begin(), table.end(), uint8_t{0});
  for (size_t i = 0; i < 16; ++i) std::swap(table[i], table[k[i] % 16]);
  for (auto& digit : n) digit = table[digit];
}

// 5. rotate: the whole text turns left by the key's byte sum.
void Rotate(Nibbles& n, const Key& k) {
  const size_t size = n.size();
  const size_t sum = std::accumulate(k.begin(), k.end(), size_t{0});
  const size_t r = sum % size;
  Nibbles out(size);
  for (size_t i = 0; i < size; ++i) out[i] = n[(i + r) % size];
  n = std::move(out);
}

// 6. multiply: an odd, key-chosen factor per position (invertible modulo 16) plus the position.
void Multiply(Nibbles& n, const Key& k) {
  for (size_t i = 0; i < n.size(); ++i) {
    const unsigned factor = 2u * (k[(i + 7) % 16] % 8u) + 1u;
    n[i] = static_cast<uint8_t>((n[i] * factor + i) % 16);
  }
}

// 7. reverse: the text is cut into runs of a key-chosen length (2 to 8; the last run may be
// shorter) and each run is reversed in place.
void Reverse(Nibbles& n, const Key& k) {
  const size_t run = 2 + k[3] % 7;
  for (size_t start = 0; start < n.size(); start += run) {
    const size_t end = std::min(start + run, n.size());
    std::reverse(n.begin() + static_cast<std::ptrdiff_t>(start), n.begin() + static_cast<std::ptrdiff_t>(end));
  }
}

using StageFn = void (*)(Nibbles&, const Key&);
constexpr StageFn kStages[SignatureWrap::kStageCount] = {Add, Chain, Swap, Substitute, Rotate, Multiply, Reverse};
constexpr const char* kStageNames[SignatureWrap::kStageCount] = {"add", "chain", "swap", "substitute",
                                                                 "rotate", "multiply", "reverse"};

}  // namespace

bool SignatureWrap::KeyOf(std::string_view token, Key& key) {
  if (token.empty()) return false;
  const size_t first = token.find('_');
  if (first == std::string_view::npos) return false;
  const size_t second = token.find('_', first + 1);
  if (second == std::string_view::npos) return false;
  if (token.find('_', second + 1) != std::string_view::npos) return false;
  const std::string_view middle = token.substr(first + 1, second - first - 1);
  if (middle.size() < kMinMiddleLength) return false;
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(middle[i * kKeyStride]);
  return true;
}

std::string SignatureWrap::ApplyStage(int stage, const Key& key, std::string_view hex) {
  if (stage < 1 || stage > kStageCount || hex.empty() || !IsLowerHex(hex)) return std::string(hex);
  Nibbles n = ToNibbles(hex);
  kStages[stage - 1](n, key);
  return ToHex(n);
}

const char* SignatureWrap::StageName(int stage) {
  if (stage < 1 || stage > kStageCount) return "";
  return kStageNames[stage - 1];
}

std::string SignatureWrap::Signwrap(std::string_view token, std::string_view digest) {
  Key key;
  if (!KeyOf(token, key) || digest.empty() || !IsLowerHex(digest)) return std::string(digest);
  Nibbles n = ToNibbles(digest);
  for (const StageFn stage : kStages) stage(n, key);
  return ToHex(n);
}

}  // namespace wire
