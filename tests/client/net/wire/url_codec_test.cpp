/*
 * Checks percent-encoding in both directions, for single values and for whole forms. Encoding has
 * one strict output, while decoding also accepts what browsers send.
 */
#include "client/net/wire/url_codec.h"

#include <gtest/gtest.h>

namespace {

// Escaping goes by UTF-8 byte, not by character: the two Chinese characters become six escapes.
TEST(UrlCodecTest, EncodesEverythingButUnreservedWithUpperHex) {
  const struct {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"a b", "a%20b"},
      {"a+b", "a%2Bb"},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"&=?/#%", "%26%3D%3F%2F%23%25"},
      {"红包", "%E7%BA%A2%E5%8C%85"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wire::UrlCodec::Encode(c.text), c.encoded) << c.text;
    EXPECT_EQ(wire::UrlCodec::Decode(c.encoded), c.text) << c.encoded;
  }
  EXPECT_EQ(wire::UrlCodec::Encode("   ").find('+'), std::string::npos);
}

TEST(UrlCodecTest, DecodesFormsAsBrowsersSendThem) {
  // "+" is read as a space and lower-case escapes are accepted, though Encode produces neither.
  EXPECT_EQ(wire::UrlCodec::Decode("a+b%2bc"), "a b+c");
  EXPECT_EQ(wire::UrlCodec::Decode("100%"), "100%");    // a broken escape stays as it is
  EXPECT_EQ(wire::UrlCodec::Decode("%zz%4"), "%zz%4");

  // The empty pair between "&&" is skipped, the later "level" replaces the earlier, and "flag"
  // without "=" gets an empty value, which leaves three entries.
  const auto form = wire::UrlCodec::DecodeForm("cut=%7B%221%22%3A1%7D&level=3&&flag&level=4");
  ASSERT_EQ(form.size(), 3u);
  EXPECT_EQ(form.begin()->first, "cut");
  EXPECT_EQ(form.at("cut"), "{\"1\":1}");
  EXPECT_EQ(form.at("level"), "4");
  EXPECT_EQ(form.at("flag"), "");

  // The form keeps insertion order, "b" before "a"; sorting belongs to signing alone.
  const wire::ParamMap params{{"b", "x y"}, {"a", "&"}};
  EXPECT_EQ(wire::UrlCodec::EncodeForm(params), "b=x%20y&a=%26");
  EXPECT_EQ(wire::UrlCodec::DecodeForm(wire::UrlCodec::EncodeForm(params)), params);
}

}  // namespace
