/*
 * Checks how a digest is wrapped with a key taken from the authorization token. A token has to
 * consist of three sections split by "_" with at least 81 characters in the middle one; otherwise
 * the digest comes back as it was. KeyOf picks the 16 key bytes, ApplyStage runs one numbered
 * stage, and Signwrap does the whole chain at once. The tests go from key selection through the
 * effect of each digit and key byte to the examples of the protocol page.
 */
#include "client/net/wire/signature_wrap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "client/net/wire/digest.h"

namespace {

// The shortest middle section that yields a key; the cases with 80 characters mark the other side
// of the limit.
const std::string kLongMiddle(81, 'm');

// Signwrap reports no error for an unsuitable token. It hands the digest back unchanged, so a
// guest's requests go out with the plain digest.
TEST(SignatureWrapTest, TokensWithoutAWrapKeyLeaveTheDigest) {
  const std::string digest = wire::Digest::Sha1Hex("anything");
  for (const std::string& token : {std::string(), std::string("guest"), "a_" + kLongMiddle,  // two sections
                                   "a_" + kLongMiddle + "_b_c",                               // four sections
                                   "a_" + std::string(80, 'm') + "_b",                        // middle too short
                                   "_" + kLongMiddle.substr(1) + "_"}) {  // empty outer sections, middle of 80
    EXPECT_EQ(wire::SignatureWrap::Signwrap(token, digest), digest) << token;
  }
  // Exactly 81 characters in the middle is enough, even with empty outer sections.
  EXPECT_NE(wire::SignatureWrap::Signwrap("_" + kLongMiddle + "_", digest), digest);
  // Only lower-case hexadecimal is wrapped.
  EXPECT_EQ(wire::SignatureWrap::Signwrap("a_" + kLongMiddle + "_b", "ABCDEF"), "ABCDEF");
}

TEST(SignatureWrapTest, KeyIsEveryFifthCharacterOfTheMiddle) {
  const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // The alphabet has 62 characters, so 23 more make 85. Neighbouring characters differ, which
  // means that a key read one position off would be noticed.
  const std::string middle = alphabet + alphabet.substr(0, 23);  // 85 characters
  wire::SignatureWrap::Key key;
  ASSERT_TRUE(wire::SignatureWrap::KeyOf("head_" + middle + "_tail", key));
  // Key byte i is character 5 * i of the middle section, counted from 0 after the first "_". The
  // last is position 75, which is 13 in the second copy (75 - 62): the "d".
  for (int i = 0; i < 16; ++i) EXPECT_EQ(key[i], static_cast<uint8_t>(middle[5 * i])) << i;
  EXPECT_EQ(key[15], static_cast<uint8_t>('d'));  // position 75 wraps into the second copy
}

TEST(SignatureWrapTest, EveryDigitAndEveryKeyByteMatters) {
  // The middle is 40 + 41 = 81 characters. Key bytes 0 to 7 are "a" and 8 to 15 are "b", so both
  // halves of the key hold different values.
  const std::string token = "u1_" + std::string(40, 'a') + std::string(41, 'b') + "_t";
  const std::string digest = wire::Digest::Sha1Hex("base");
  const std::string wrapped = wire::SignatureWrap::Signwrap(token, digest);
  ASSERT_EQ(wrapped.size(), digest.size());
  for (size_t i = 0; i < digest.size(); ++i) {
    std::string changed = digest;
    // Stays within lower-case hexadecimal, because other input would be returned unwrapped and
    // differ for the wrong reason.
    changed[i] = changed[i] == '0' ? '1' : '0';
    EXPECT_NE(wire::SignatureWrap::Signwrap(token, changed), wrapped) << "digit " << i;
  }
  for (size_t i = 0; i < 16; ++i) {
    std::string other = token;
    // The 3 skips "u1_", so this changes exactly the character that key byte i is read from. For i
    // = 15 that is index 78 of the token.
    other[3 + 5 * i] = other[3 + 5 * i] == 'z' ? 'y' : 'z';
    EXPECT_NE(wire::SignatureWrap::Signwrap(other, digest), wrapped) << "key byte " << i;
  }
}

TEST(SignatureWrapTest, StagesKeepLengthAndLowerHexForAnyLength) {
  wire::SignatureWrap::Key key;
  // The key is filled directly with bytes from 200 to 245. Values above 127 would expose a stage
  // that treats key bytes as signed.
  for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(200 + i * 3);
  // Includes an odd length and a single digit, so no stage may count on pairs of digits or on the
  // 40 characters of a SHA-1 digest.
  for (const std::string input : {"0", "f0", "0123456789abcdef", "ffffffffffffffffffffffffffffffffffffffff"}) {
    for (int stage = 1; stage <= wire::SignatureWrap::kStageCount; ++stage) {
      // Each stage gets the original input here, not the output of the stage before, so a failure
      // belongs to that stage alone.
      const std::string out = wire::SignatureWrap::ApplyStage(stage, key, input);
      ASSERT_EQ(out.size(), input.size()) << stage;
      EXPECT_EQ(out.find_first_not_of("0123456789abcdef"), std::string::npos) << stage << " " << out;
    }
  }
}

// The worked examples on the protocol page are the contract with anyone implementing the wrap
// elsewhere: the implementation must reproduce them, stage by stage.
TEST(SignatureWrapTest, ReproducesTheProtocolPageExamples) {
  const char* root = std::getenv("LUNAVEO_SOURCE_DIR");
  ASSERT_NE(root, nullptr) << "LUNAVEO_SOURCE_DIR is not set";
  std::ifstream file(std::string(root) + "/docs/protocol.md");
  ASSERT_TRUE(file) << "docs/protocol.md not found";

  // One map per example block. An opening fence starts a new one, and its lines are stored by the
  // name before the first ": ".
  std::vector<std::map<std::string, std::string>> examples;
  std::string line;
  bool inside = false;
  while (std::getline(file, line)) {
    if (line == "```signwrap-example") {
      inside = true;
      examples.emplace_back();
    } else if (inside && line == "```") {
      inside = false;
    } else if (inside) {
      const size_t colon = line.find(": ");
      ASSERT_NE(colon, std::string::npos) << line;
      examples.back()[line.substr(0, colon)] = line.substr(colon + 2);
    }
  }
  ASSERT_GE(examples.size(), 2u);

  for (const auto& example : examples) {
    const std::string& token = example.at("token");
    wire::SignatureWrap::Key key;
    ASSERT_TRUE(wire::SignatureWrap::KeyOf(token, key)) << token;
    EXPECT_EQ(std::string(key.begin(), key.end()), example.at("key"));
    std::ostringstream bytes;
    // Converting to int prints the number; a uint8_t would be written to the stream as a
    // character.
    for (size_t i = 0; i < key.size(); ++i) bytes << (i ? " " : "") << int{key[i]};
    EXPECT_EQ(bytes.str(), example.at("key bytes"));
    EXPECT_EQ(wire::Digest::Sha1Hex(example.at("of")), example.at("digest"));

    // From here on each stage works on the output of the one before. The page labels a stage with
    // its number and name, so renumbering or renaming one also breaks this test.
    std::string current = example.at("digest");
    for (int stage = 1; stage <= wire::SignatureWrap::kStageCount; ++stage) {
      const std::string label = std::to_string(stage) + " " + wire::SignatureWrap::StageName(stage);
      ASSERT_TRUE(example.count(label)) << label;
      current = wire::SignatureWrap::ApplyStage(stage, key, current);
      EXPECT_EQ(current, example.at(label)) << label;
    }
    // The one-call wrap and the chain of single stages must end at the same signature.
    EXPECT_EQ(wire::SignatureWrap::Signwrap(token, example.at("digest")), example.at("signature"));
    EXPECT_EQ(current, example.at("signature"));
  }
}

}  // namespace
