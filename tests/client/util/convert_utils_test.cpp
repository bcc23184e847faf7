/*
 * Checks the digest, Base64, random string and Signwrap helpers of ConvertUtils. Fixed expected
 * values cover the encodings, while the random strings are tested for repeatability and an even
 * spread of letters. Signwrap is checked for when it alters a digest and for keeping its length.
 */
#include "client/util/convert_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "engine/core/random.h"

namespace {

TEST(ConvertUtilsTest, DigestsAndBase64OfUtf8Bytes) {
  // The third text is three characters of three UTF-8 bytes each. Its nine bytes give twelve
  // Base64 characters without padding.
  const struct {
    const char* text;
    const char* md5;
    const char* sha1;
    const char* base64;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709", ""},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d", "YWJj"},
      {"红包券", "b263098fd2574a943a3740caa30cc78d", "d1e8f75f089b8bd28ae558745270460580bbf4ab", "57qi5YyF5Yi4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertUtils::GetMD5Hash(c.text), c.md5) << c.text;
    EXPECT_EQ(ConvertUtils::GetSHA1Hash(c.text), c.sha1) << c.text;
    EXPECT_EQ(ConvertUtils::EncodeBase64(c.text), c.base64) << c.text;
  }
}

TEST(ConvertUtilsTest, RandomStringsUseTheAlphabetEvenlyAndReplayWithTheSeed) {
  engine::Random::Seed(42);
  const std::string first = ConvertUtils::GetRandomString();
  engine::Random::Seed(42);
  EXPECT_EQ(ConvertUtils::GetRandomString(), first);

  std::array<int, 62> counts{};
  std::set<std::string> distinct;
  constexpr int kStrings = 6000;
  // The draws continue from seed 42, so every run sees the same strings and the statistics below
  // cannot fail by chance.
  for (int i = 0; i < kStrings; ++i) {
    const std::string s = ConvertUtils::GetRandomString();
    ASSERT_EQ(s.size(), 6u);
    distinct.insert(s);
    for (char c : s) {
      const auto at = ConvertUtils::SOURCE.find(c);
      ASSERT_NE(at, std::string_view::npos) << c;
      ++counts[at];
    }
  }
  // 62^6 possibilities: a repeat among 6000 draws means the draws are not independent.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kStrings));
  // Chi-square over 62 letters (61 degrees of freedom): 100 is beyond the 0.1% tail, so a
  // skewed alphabet (a letter never drawn, or the modulo bias of a small range) shows here.
  const double expected = kStrings * 6 / 62.0;
  // 36000 letters over 62 symbols make about 580.6 expected draws for each.
  double chi = 0;
  for (int n : counts) chi += (n - expected) * (n - expected) / expected;
  EXPECT_LT(chi, 100.0);
  for (int n : counts) EXPECT_GT(n, 0);
}

TEST(ConvertUtilsTest, SignwrapLeavesTheDigestAloneWithoutAWrapKey) {
  const std::string digest = ConvertUtils::GetSHA1Hash("a=1&b=2");
  EXPECT_EQ(ConvertUtils::Signwrap("", digest), digest);
  EXPECT_EQ(ConvertUtils::Signwrap("short_token_here", digest), digest);
  // 5 + 96 + 5 = 106 characters. With this token the digest changes but keeps its 40 hex digits,
  // whereas the short token above leaves it as it was.
  const std::string token = "head_" + std::string(96, 'k') + "_tail";
  const std::string wrapped = ConvertUtils::Signwrap(token, digest);
  EXPECT_EQ(wrapped.size(), digest.size());
  EXPECT_NE(wrapped, digest);
}

}  // namespace
