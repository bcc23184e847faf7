/*
 * Checks how request parameters are completed, signed and verified, for server calls and for
 * reports. The flow is the same in both: the call's own parameters go in, the common ones are
 * appended, and the signature is computed last, over what is then in the map. Expected values are
 * built by hand as text and hashed directly with libcrypto, so an error shared by the signer and
 * its digest helper would still show. The closing test replays the example of the protocol page
 * step by step.
 */
#include "client/net/wire/request_signer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "client/net/wire/digest.h"
#include "client/net/wire/signature_wrap.h"
#include "client/net/wire/url_codec.h"

namespace {

// Digests computed here straight from libcrypto, apart from the library's own helpers.
std::string IndependentHex(const EVP_MD* kind, const std::string& text) {
  // EVP_MAX_MD_SIZE has room for the longest digest; EVP_Digest reports the real length, 20 bytes
  // for SHA-1 and 16 for MD5.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, kind, nullptr);
  std::string hex;
  // Two hexadecimal digits and the terminating zero that snprintf writes.
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

constexpr const char* kAuthKey = "K1234567890abcdefghijABCDEFGHIJ0";
constexpr const char* kAppKey = "APP0123456789abc";
constexpr const char* kSecret = "SECRET0123456789abcdefghijklmnop";

// Lists the names in the map's iteration order. The tests below rely on this being the order of
// insertion, not the alphabetical one.
std::vector<std::string> Keys(const wire::ParamMap& params) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : params) keys.push_back(key);
  return keys;
}

// A parameter the caller has already set keeps both its value and its place: "udid" stays second
// with "mine", and only the absent names are appended.
TEST(RequestSignerTest, CommonParamsAreAddedInOrderUnlessPresent) {
  wire::ParamMap params{{"level", "3"}, {"udid", "mine"}};
  wire::RequestSigner::AddServerCommonParams(params, "com.lunaveo", 1766460000, 107, "device");
  EXPECT_EQ(Keys(params), (std::vector<std::string>{"level", "udid", "bundle_id", "timestamp", "version"}));
  EXPECT_EQ(params.at("udid"), "mine");
  EXPECT_EQ(params.at("timestamp"), "1766460000");
  EXPECT_EQ(params.at("version"), "107");

  // Coordinates go in as signed decimal text, so a negative one keeps its minus sign.
  wire::RequestSigner::AddVerificationParams(params, -12, 345);
  EXPECT_EQ(params.at("verification_x"), "-12");
  EXPECT_EQ(params.at("verification_y"), "345");

  // The report set brings a nonce and no udid, and an empty value already in the map counts as
  // present.
  wire::ParamMap report{{"af_id", ""}};
  wire::RequestSigner::AddReportCommonParams(report, "com.lunaveo", 5, 7, "Ab3dE9");
  EXPECT_EQ(Keys(report), (std::vector<std::string>{"af_id", "bundle_id", "timestamp", "version", "nonce"}));
}

TEST(RequestSignerTest, ServerSignatureWithAmpersandValueMatchesAnIndependentDigest) {
  // The call's own parameters: level 3 and cut a&b; an empty authorization leaves it unwrapped.
  wire::ParamMap params{{"level", "3"}, {"cut", "a&b"}};
  // The common parameters must be in the map before signing, since the signature covers what it
  // finds there.
  wire::RequestSigner::AddServerCommonParams(params, "com.lunaveo.game", 1766460000, 107, "udid-1");
  wire::RequestSigner::ServerSignature("", params, kAuthKey);

  // Names are sorted for signing although "level" was inserted first. The "&" inside cut becomes
  // %26, so it can't be taken for a separator, and the key follows the last value directly, with
  // no "&" between.
  const std::string expectedText =
      "bundle_id=com.lunaveo.game&cut=a%26b&level=3&timestamp=1766460000&udid=udid-1&version=107" +
      std::string(kAuthKey);
  EXPECT_EQ(params.at("signature"), IndependentHex(EVP_sha1(), expectedText));
  // The form still carries the value as it is.
  EXPECT_EQ(params.at("cut"), "a&b");
  // Signing appends its result behind the other parameters and leaves their order alone.
  EXPECT_EQ(Keys(params).back(), "signature");
}

TEST(RequestSignerTest, ServerSignatureLeadsWithTheAuthorizationAndWrapsWithIt) {
  // Three sections with 100 characters in the middle, above the 81 that the wrap needs.
  const std::string token = "u7_" + std::string(100, 'q') + "_1766460000";
  // The old signature must neither enter the signed text nor survive: the text is only "a=1&b=2"
  // between token and key, and the map still has three entries afterwards.
  wire::ParamMap params{{"b", "2"}, {"a", "1"}, {"signature", "stale"}};
  wire::RequestSigner::ServerSignature(token, params, kAuthKey);
  const std::string digest = IndependentHex(EVP_sha1(), token + "a=1&b=2" + kAuthKey);
  EXPECT_EQ(params.at("signature"), wire::SignatureWrap::Signwrap(token, digest));
  // Shows that the wrap really took effect; otherwise the comparison above would also hold for a
  // wrap that did nothing.
  EXPECT_NE(params.at("signature"), digest);
  EXPECT_EQ(params.size(), 3u);

  // A short token is not a wrap key: the plain digest goes out.
  wire::ParamMap plain{{"a", "1"}};
  wire::RequestSigner::ServerSignature("short_token_x", plain, kAuthKey);
  // The token still leads the signed text even where it is too short to wrap the digest.
  EXPECT_EQ(plain.at("signature"), IndependentHex(EVP_sha1(), "short_token_xa=1" + std::string(kAuthKey)));
}

TEST(RequestSignerTest, ServerChecksAcceptTheSignedRequestAndRejectTampering) {
  const std::string token = "u7_" + std::string(100, 'q') + "_1766460000";
  // The JSON value brings quotes, braces and colons, so signing and checking must escape it alike.
  wire::ParamMap params{{"level", "3"}, {"cut", "{\"1\":{\"1009\":2}}"}};
  wire::RequestSigner::AddServerCommonParams(params, "com.lunaveo", 1, 2, "d");
  wire::RequestSigner::ServerSignature(token, params, kAuthKey);
  EXPECT_TRUE(wire::RequestSigner::VerifyServerSignature(token, params, kAuthKey));

  // Each change is made on a fresh copy or to one argument alone, so every refusal has a single
  // cause.
  auto changed = params;
  changed["level"] = "4";
  EXPECT_FALSE(wire::RequestSigner::VerifyServerSignature(token, changed, kAuthKey));
  // The extra character lands in the last section, so the wrap key from the middle stays the same
  // and only the signed text differs.
  EXPECT_FALSE(wire::RequestSigner::VerifyServerSignature(token + "x", params, kAuthKey));
  EXPECT_FALSE(wire::RequestSigner::VerifyServerSignature(token, params, "another-key"));
  // An absent signature is answered with false, not with an exception from the lookup.
  auto unsigned_ = params;
  unsigned_.erase("signature");
  EXPECT_FALSE(wire::RequestSigner::VerifyServerSignature(token, unsigned_, kAuthKey));
}

TEST(RequestSignerTest, ReportSignatureMatchesAnIndependentDigest) {
  // The values cover the cases that matter to the text: an empty one, a slash, a space and a plus
  // sign.
  wire::ParamMap params{{"user_id", "123"}, {"af_id", ""}, {"timezone", "Asia/Shanghai"}, {"device_info", "a b+c"}};
  wire::RequestSigner::AddReportCommonParams(params, "com.Lunaveo", 1766460000, 107, "aB3xYz");
  wire::RequestSigner::ReportSignature(params, kAppKey, kSecret);

  // Sorted keys, escaped values ("/" "%2F", " " "%20", "+" "%2B"), an empty value without "=",
  // every pair followed by "&", then the keys; lower-cased, MD5, upper-cased.
  std::string text =
      "af_id&bundle_id=com.Lunaveo&device_info=a%20b%2Bc&nonce=aB3xYz&timestamp=1766460000&"
      "timezone=Asia%2FShanghai&user_id=123&version=107&app_key=" +
      std::string(kAppKey) + kSecret;
  // Lower-casing covers the whole text: names, escapes ("%2F" becomes "%2f"), the nonce and both
  // keys. The unsigned char parameter matters, because std::tolower is undefined for negative
  // values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string expected = IndependentHex(EVP_md5(), text);
  std::transform(expected.begin(), expected.end(), expected.begin(), [](unsigned char c) { return std::toupper(c); });

  EXPECT_EQ(params.at("signature"), expected);
  EXPECT_EQ(params.at("app_key"), kAppKey);
  const auto keys = Keys(params);
  // The app key is appended after the signature, although the signed text already contains it.
  EXPECT_EQ(std::vector<std::string>(keys.end() - 2, keys.end()), (std::vector<std::string>{"signature", "app_key"}));
  // kSecret goes into the digest only. No parameter that is sent may contain it.
  for (const auto& [key, value] : params) EXPECT_EQ(value.find(kSecret), std::string::npos) << key;

  EXPECT_TRUE(wire::RequestSigner::VerifyReportSignature(params, kAppKey, kSecret));
  auto changed = params;
  // A single digit of one value is enough to be refused; the two checks after it change the app
  // key and the secret instead.
  changed["user_id"] = "124";
  EXPECT_FALSE(wire::RequestSigner::VerifyReportSignature(changed, kAppKey, kSecret));
  EXPECT_FALSE(wire::RequestSigner::VerifyReportSignature(params, "APP0000000000000", kSecret));
  EXPECT_FALSE(wire::RequestSigner::VerifyReportSignature(params, kAppKey, "other"));
}

// A check that looked at only part of the signature would let a forged one through: every
// position, a prefix and an extension must each be refused.
TEST(RequestSignerTest, SignatureChecksCompareEveryCharacter) {
  const std::string token = "u7_" + std::string(100, 'q') + "_1766460000";
  wire::ParamMap server{{"level", "3"}};
  wire::RequestSigner::AddServerCommonParams(server, "com.lunaveo", 1, 2, "d");
  wire::RequestSigner::ServerSignature(token, server, kAuthKey);
  wire::ParamMap report{{"user_id", "123"}};
  wire::RequestSigner::AddReportCommonParams(report, "com.lunaveo", 1, 2, "aB3xYz");
  wire::RequestSigner::ReportSignature(report, kAppKey, kSecret);
  // Both checks are brought to one signature, parameters in and a bool out, so the loop below can
  // treat the two kinds of request alike.
  const auto serverOk = [&](const wire::ParamMap& p) {
    return wire::RequestSigner::VerifyServerSignature(token, p, kAuthKey);
  };
  const auto reportOk = [&](const wire::ParamMap& p) {
    return wire::RequestSigner::VerifyReportSignature(p, kAppKey, kSecret);
  };
  struct Side {
    const char* name;
    wire::ParamMap params;
    std::function<bool(const wire::ParamMap&)> ok;
  };
  for (const Side& side : {Side{"server", server, serverOk}, Side{"report", report, reportOk}}) {
    SCOPED_TRACE(side.name);
    // The untouched request has to pass first. Without this, a check that refused everything would
    // satisfy all the expectations below.
    ASSERT_TRUE(side.ok(side.params));
    const std::string signature = side.params.at("signature");
    // Covers the 40 characters of the wrapped SHA-1 digest for the server and the 32 of the MD5
    // digest for the report.
    for (size_t i = 0; i < signature.size(); ++i) {
      auto forged = side.params;
      // Another character of the same alphabet (hexadecimal digits, either case).
      forged["signature"][i] = signature[i] == '0' ? '1' : '0';
      EXPECT_FALSE(side.ok(forged)) << "differs at " << i;
    }
    // One character short: a comparison that ran only over the received length would accept this
    // prefix.
    auto shorter = side.params;
    shorter["signature"].pop_back();
    EXPECT_FALSE(side.ok(shorter));
    // One character too many: a comparison that ran only over the expected length would accept
    // this one.
    auto longer = side.params;
    longer["signature"] += "0";
    EXPECT_FALSE(side.ok(longer));
    auto empty = side.params;
    empty["signature"].clear();
    EXPECT_FALSE(side.ok(empty));
  }
}

// Length and alphabet are checked for each nonce, while the set gathers the characters seen over
// all the rounds. With 12000 draws each character is due about 194 times, so one that never turns
// up points to the generator and not to chance.
TEST(RequestSignerTest, NonceIsSixCharactersOfTheAlphabet) {
  const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::set<char> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string nonce = wire::RequestSigner::RandomNonce();
    ASSERT_EQ(nonce.size(), 6u);
    for (const char c : nonce) {
      ASSERT_NE(alphabet.find(c), std::string::npos) << nonce;
      seen.insert(c);
    }
  }
  // 12000 draws from 62 characters reach all of them unless the draw is skewed.
  EXPECT_EQ(seen.size(), alphabet.size());
}

}  // namespace

namespace {

// The page's worked example of a signed request, line by line as "name: value".
std::vector<std::pair<std::string, std::string>> SignatureExample() {
  // A vector keeps the page's line order, so the "param" lines reach the ParamMap in the order the
  // example gives them, which the form comparison needs.
  std::vector<std::pair<std::string, std::string>> lines;
  const char* root = std::getenv("LUNAVEO_SOURCE_DIR");
  if (root == nullptr) return lines;
  std::ifstream file(std::string(root) + "/docs/protocol.md");
  bool inside = false;
  for (std::string line; std::getline(file, line);) {
    if (line == "```signature-example") {
      inside = true;
    } else if (inside && line == "```") {
      // Reading ends at the first closing fence; only one such block is used.
      break;
    } else if (inside) {
      // Splits at the first ": ", so a value may contain the same two characters itself. A line
      // without them becomes a name with an empty value.
      const size_t colon = line.find(": ");
      lines.emplace_back(line.substr(0, colon), colon == std::string::npos ? "" : line.substr(colon + 2));
    }
  }
  return lines;
}

// Whoever writes a server or a client from the page can check their signing against this.
TEST(RequestSignerTest, ReproducesTheProtocolPageSignatureExample) {
  const auto example = SignatureExample();
  ASSERT_FALSE(example.empty()) << "no signature example on the protocol page";
  wire::ParamMap params;
  std::map<std::string, std::string> fields;
  for (const auto& [name, value] : example) {
    // "param level: 3" becomes the parameter "level" with the value "3"; the six characters cut
    // off are "param " with its space. Other lines are steps of the calculation.
    if (name.rfind("param ", 0) == 0) {
      params[name.substr(6)] = value;
    } else {
      fields[name] = value;
    }
  }
  // Checked up front because fields[...] below would insert an empty string for an absent name and
  // fail with a less telling message.
  for (const char* name : {"token", "key", "text", "digest", "signature", "form"}) {
    ASSERT_TRUE(fields.count(name)) << name << " is missing from the example";
  }
  const std::string& token = fields["token"];
  const std::string& key = fields["key"];
  // Each intermediate result is compared before the whole: text, digest, wrapped signature. The
  // first line to fail therefore names the step that departs from the page. The pairs are taken
  // while params is still unsigned.
  EXPECT_EQ(fields["text"], token + wire::RequestSigner::SignedServerPairs(params) + key);
  EXPECT_EQ(wire::Digest::Sha1Hex(fields["text"]), fields["digest"]);
  EXPECT_EQ(wire::SignatureWrap::Signwrap(token, fields["digest"]), fields["signature"]);
  EXPECT_NE(fields["signature"], fields["digest"]) << "the example's token is long enough to wrap";
  wire::RequestSigner::ServerSignature(token, params, key);
  EXPECT_EQ(params.at("signature"), fields["signature"]);
  // The form includes the signature, so it can only be compared after ServerSignature has added
  // it.
  EXPECT_EQ(wire::UrlCodec::EncodeForm(params), fields["form"]);
  EXPECT_TRUE(wire::RequestSigner::VerifyServerSignature(token, params, key));
}

}  // namespace
