// The text writer must write, byte for byte, what dumping the nlohmann tree writes: stored
// answers and files written before it came are compared and re-read as text.
#include "client/net/wire/json_text_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "client/net/wire/config_bean.h"
#include "client/net/wire/json_interface.h"
#include "client/net/wire/records.h"

namespace {

// One member of each scalar kind plus a list and a map, both of which start out missing so that
// their absence can be compared too.
struct Scalars {
  int32_t i = 0;
  int64_t l = 0;
  uint32_t u = 0;
  float f = 0;
  double d = 0;
  bool b = false;
  std::string s;
  wire::List<float> fs;
  wire::Map<int32_t> m;

  // Declared out of key order on purpose: the text must list them sorted.
  static constexpr auto Fields() {
    // The member i is listed twice, once as a normal field and once as a LocalField, so the
    // comparison also covers a record that holds a local entry.
    return std::make_tuple(wire::Field("s", &Scalars::s), wire::Field("d", &Scalars::d), wire::Field("b", &Scalars::b),
                           wire::Field("i", &Scalars::i), wire::Field("l", &Scalars::l), wire::Field("u", &Scalars::u),
                           wire::Field("f", &Scalars::f), wire::Field("fs", &Scalars::fs), wire::Field("m", &Scalars::m),
                           wire::LocalField("local", &Scalars::i));
  }
};

// Two members under one key: the tree keeps one of them by its own rules.
struct TwiceKeyed {
  // Pointers let either holder of the key be missing, which plain integers could not express.
  wire::Ptr<int32_t> a;
  wire::Ptr<int32_t> b;
  static constexpr auto Fields() {
    return std::make_tuple(wire::Field("k", &TwiceKeyed::a), wire::Field("k", &TwiceKeyed::b));
  }
};

template <class T>
std::string Text(const T& value) {
  // AppendJson adds to the string it is given, so the string has to start empty for the result to
  // be this value's text alone.
  std::string out;
  wire::detail::AppendJson(out, value);
  return out;
}

template <class T>
std::string TreeText(const T& value) {
  // The reference side: it builds the tree and dumps it without indentation, so any stray space in
  // the writer's output counts as a difference.
  return wire::detail::Write(value).dump();
}

TEST(JsonTextWriterTest, ScalarsEscapesAndNumbersMatchTheTree) {
  // NaN and infinity have no JSON number form and nlohmann dumps them as null; negative zero keeps
  // its sign. The writer has to follow in each case.
  const float floats[] = {0.1f, 0.3f, 1e-5f, 3.0f, -0.0f, 123456.78f, 1e30f, std::nanf(""),
                          std::numeric_limits<float>::infinity()};
  const double doubles[] = {0.1, 1.0, -2.5e-300, 1e21, 123456789.125, std::nan(""), -0.0};
  const char* strings[] = {"", "plain", "quote \" and back\\slash", "tab\tnew\nline\rcr\bbs\fff",
                           "\x01\x1f\x7f control", "中文 red packet 红包", "/slash/"};
  // Runs each combination, 9 floats by 7 doubles by 7 strings, which makes 441 records.
  for (float f : floats) {
    for (double d : doubles) {
      for (const char* s : strings) {
        Scalars v;
        v.i = std::numeric_limits<int32_t>::min();
        v.l = std::numeric_limits<int64_t>::max();
        v.u = std::numeric_limits<uint32_t>::max();
        v.f = f;
        v.d = d;
        v.b = true;
        v.s = s;
        // The float goes into a list as well, so it is compared as an element and not just as a
        // member.
        v.fs = std::vector<float>{f, 2.5f};
        // Adds the current combination to a failure message, as the loops would otherwise leave it
        // unclear which one differed.
        SCOPED_TRACE(std::string(s) + " " + std::to_string(f) + " " + std::to_string(d));
        EXPECT_EQ(Text(v), TreeText(v));
      }
    }
  }
}

TEST(JsonTextWriterTest, MissingMembersMapsAndNestedRecordsMatchTheTree) {
  Scalars empty;
  EXPECT_EQ(Text(empty), TreeText(empty));  // no list, no map: both left out
  Scalars mapped;
  // The keys are given unsorted. By bytes they run "q with its quote, Mid, alpha, zeta, since
  // capitals come before small letters; sorting without regard to case would give another order.
  // The quote also tests escaping inside a key.
  mapped.m = wire::OrderedMap<int32_t>{{"zeta", 1}, {"alpha", 2}, {"Mid", 3}, {"\"q", 4}};
  // An empty list, in contrast to the missing one above: the two must not be written alike by
  // mistake.
  mapped.fs = std::vector<float>{};
  EXPECT_EQ(Text(mapped), TreeText(mapped));

  ServerBean<LoginBean> bean;
  bean.code = 1202;
  bean.time = 1766460000;
  bean.message = "视频播放失败";
  bean.data = std::make_shared<LoginBean>();
  bean.data->user_id = 9007199254740993LL;
  bean.data->authorization = "t_中文_x";
  bean.data->abtest_tags = wire::OrderedMap<std::string>{{"z", "B"}, {"a", "X"}};
  bean.data->balance = std::make_shared<Balance>();
  bean.data->balance->recent_worth = 0.3f;
  bean.data->game = std::make_shared<Game>();
  bean.data->game->orders = std::vector<int32_t>{3, 1, 2};
  bean.data->game->rp_normal = std::vector<int32_t>{};
  bean.events = std::vector<std::string>{"level_clear", "Gift_open"};
  // The null second element checks how a missing record is written inside a list, where it cannot
  // simply be left out without shifting positions.
  bean.notification = std::vector<wire::Ptr<NotificationBean>>{std::make_shared<NotificationBean>(), nullptr};
  bean.notification->front()->name = "chips_box";
  bean.notification->front()->value = R"({"chips":5})";
  EXPECT_EQ(Text(bean), TreeText(bean));

  // A whole configuration as the client reads it, written back both ways.
  auto config = JsonInterface::ToObject<ConfigBean>(
      R"({"life":{"max":5,"cd":600},"rp_score":{"normal":30,"large":80},)"
      R"("item_group":{"b":{"y":2,"x":1},"a":{"z":3}},"ad_unit":{"video":{"u2":{},"u1":null}}})");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Text(*config), TreeText(*config));
}

TEST(JsonTextWriterTest, ARecordWithAKeyTwiceIsWrittenAsTheTreeWritesIt) {
  TwiceKeyed both;
  both.a = std::make_shared<int32_t>(1);
  both.b = std::make_shared<int32_t>(2);
  TwiceKeyed first;
  // Here b stays null, so the second field with the key "k" has no value while the first one does.
  first.a = std::make_shared<int32_t>(1);
  for (const auto* v : {&both, &first}) EXPECT_EQ(Text(*v), TreeText(*v));
}

TEST(JsonTextWriterTest, MalformedUtf8IsRefusedAsTheTreeRefusesIt) {
  Scalars v;
  // The byte 0xff cannot occur in UTF-8. Both routes must throw an exception of the nlohmann
  // family, so a handler written for one also catches the other.
  v.s = "bad \xff byte";
  EXPECT_THROW(TreeText(v), nlohmann::json::exception);
  EXPECT_THROW(Text(v), nlohmann::json::exception);
}

}  // namespace
