/*
 * Fills in common request parameters and computes, attaches and checks signatures for two servers.
 * Both schemes sort the parameters by key, join them into one text, append key material and hash
 * it, but they differ in escaping, letter case and hash. Parameters must be complete before
 * signing, since a later change makes the check fail. Signing and checking share the same Compute
 * functions, so a change there affects both sides.
 */
#include "client/net/wire/request_signer.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <vector>

#include "client/net/wire/digest.h"
#include "client/net/wire/signature_wrap.h"

namespace wire {
namespace {

constexpr std::string_view kSignature = "signature";
constexpr std::string_view kAppKey = "app_key";

// A value the caller has already set wins, even an empty one.
void AddIfAbsent(ParamMap& params, const std::string& key, std::string value) {
  if (params.find(key) == params.end()) params.emplace(key, std::move(value));
}

// Keys in ordinal order; parameter keys are ASCII, where byte order is code-unit order.
std::vector<const ParamMap::value_type*> SortedEntries(const ParamMap& params) {
  // The pointers refer into params, so the map must not change while the list is in use.
  std::vector<const ParamMap::value_type*> entries;
  entries.reserve(params.size());
  for (const auto& entry : params) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  return entries;
}

}  // namespace

void RequestSigner::AddServerCommonParams(ParamMap& params, const std::string& bundleId, int64_t timestamp,
                                          int64_t version, const std::string& udid) {
  AddIfAbsent(params, "bundle_id", bundleId);
  AddIfAbsent(params, "timestamp", std::to_string(timestamp));
  AddIfAbsent(params, "version", std::to_string(version));
  AddIfAbsent(params, "udid", udid);
}

void RequestSigner::AddVerificationParams(ParamMap& params, int64_t x, int64_t y) {
  AddIfAbsent(params, "verification_x", std::to_string(x));
  AddIfAbsent(params, "verification_y", std::to_string(y));
}

// Takes the parameters in any order: b = "x&y" and a = "1" give "a=1&b=x%26y".
std::string RequestSigner::SignedServerPairs(const ParamMap& params) {
  std::string text;
  bool first = true;
  for (const auto* entry : SortedEntries(params)) {
    // Skipped before the separator is written, so leaving out the signature never leaves a stray
    // "&".
    if (entry->first == kSignature) continue;
    if (!first) text.push_back('&');
    first = false;
    text += entry->first;
    text.push_back('=');
    // "&" would make the pairs ambiguous; nothing else is escaped.
    for (const char c : entry->second) {
      if (c == '&') text += "%26";
      else text.push_back(c);
    }
  }
  return text;
}

// The authorization is used twice: as the start of the hashed text and as the source of the
// wrapping key. When Signwrap can take no key from it, the plain digest is the signature.
std::string RequestSigner::ComputeServerSignature(std::string_view authorization, const ParamMap& params,
                                                  std::string_view authKey) {
  std::string text(authorization);
  text += SignedServerPairs(params);
  text += authKey;
  return SignatureWrap::Signwrap(authorization, Digest::Sha1Hex(text));
}

void RequestSigner::ServerSignature(std::string_view authorization, ParamMap& params, std::string_view authKey) {
  // Needed because emplace does not overwrite: an old signature would otherwise stay in place.
  params.erase(std::string(kSignature));
  std::string signature = ComputeServerSignature(authorization, params, authKey);
  params.emplace(std::string(kSignature), std::move(signature));
}

bool RequestSigner::VerifyServerSignature(std::string_view authorization, const ParamMap& params,
                                          std::string_view authKey) {
  const auto sent = params.find(std::string(kSignature));
  if (sent == params.end()) return false;
  // The received map can be passed as it is, because the computation leaves out the "signature"
  // entry itself.
  return ConstantTimeEquals(sent->second, ComputeServerSignature(authorization, params, authKey));
}

void RequestSigner::AddReportCommonParams(ParamMap& params, const std::string& bundleId, int64_t timestamp,
                                          int64_t version, const std::string& nonce) {
  AddIfAbsent(params, "bundle_id", bundleId);
  AddIfAbsent(params, "timestamp", std::to_string(timestamp));
  AddIfAbsent(params, "version", std::to_string(version));
  AddIfAbsent(params, "nonce", nonce);
}

std::string RequestSigner::RandomNonce() {
  static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // One generator per thread, seeded once, so threads share no state and need no lock.
  thread_local std::mt19937 generator{std::random_device{}()};
  // Both ends are included: 0 to 61 covers the 62 characters and leaves out the string's closing
  // zero.
  std::uniform_int_distribution<int> pick(0, 61);
  std::string nonce(6, '0');
  for (auto& c : nonce) c = kAlphabet[pick(generator)];
  return nonce;
}

// With a = "1", an empty b, application key "K" and secret "S", the hashed text is
// "a=1&b&app_key=ks". An empty value drops its "=" but keeps the "&".
std::string RequestSigner::ComputeReportSignature(const ParamMap& params, std::string_view appKey,
                                                  std::string_view secretKey) {
  std::string text;
  for (const auto* entry : SortedEntries(params)) {
    if (entry->first == kSignature || entry->first == kAppKey) continue;
    text += entry->first;
    const std::string encoded = UrlCodec::Encode(entry->second);
    if (!encoded.empty()) {
      text.push_back('=');
      text += encoded;
    }
    text.push_back('&');
  }
  // Needs no separator before it, since each pair above ends in "&".
  text += "app_key=";
  text += appKey;
  text += secretKey;
  // Lower-casing follows sorting, so the order is that of the original keys, where "B" comes
  // before "a". The unsigned char parameter matters because tolower is undefined for negative
  // values.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string digest = Digest::Md5Hex(text);
  std::transform(digest.begin(), digest.end(), digest.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return digest;
}

void RequestSigner::ReportSignature(ParamMap& params, std::string_view appKey, std::string_view secretKey) {
  // Both entries are removed first because emplace would keep the old values.
  params.erase(std::string(kSignature));
  params.erase(std::string(kAppKey));
  std::string signature = ComputeReportSignature(params, appKey, secretKey);
  params.emplace(std::string(kSignature), std::move(signature));
  params.emplace(std::string(kAppKey), std::string(appKey));
}

bool RequestSigner::VerifyReportSignature(const ParamMap& params, std::string_view appKey,
                                          std::string_view secretKey) {
  const auto sent = params.find(std::string(kSignature));
  const auto key = params.find(std::string(kAppKey));
  if (sent == params.end() || key == params.end()) return false;
  // The application key is compared first, so a request made for another one is refused before any
  // hashing.
  if (!ConstantTimeEquals(key->second, appKey)) return false;
  return ConstantTimeEquals(sent->second, ComputeReportSignature(params, appKey, secretKey));
}

bool RequestSigner::ConstantTimeEquals(std::string_view a, std::string_view b) {
  // Unequal lengths return at once; the comparison takes constant time for texts of equal length.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differences are gathered instead of returning at the first one, so the running time does not
  // show where the texts part. Two empty texts count as equal.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace wire
