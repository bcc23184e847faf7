/*
 * Checks the path from server JSON to typed records through JsonInterface::ToObject, and back to
 * text through ToString. A small Probe record drives a table of lenient scalar conversions, and
 * the ServerBean envelope is then read with nested records, lists and maps inside it. Two outcomes
 * are kept apart throughout: a null envelope for a body that is malformed or has the wrong shape,
 * and a valid envelope whose data is null. Some tests install a LocalClock source for the current
 * thread and must remove it with SetSource(nullptr), or later tests on that thread would read the
 * fake time.
 */
#include "client/net/wire/json_interface.h"
#include "client/net/wire/json_interface_impl.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <string>

#include "client/net/wire/local_clock.h"
#include "client/net/wire/records.h"

namespace {

// A record with one member of every scalar kind, to show the lenient conversions in one place.
struct Probe {
  // The numbers start at -1 and the text at "unset", so a member that was converted to 0 can be
  // told from one that was never touched. The boolean has no such spare value: false may mean
  // either.
  int32_t i = -1;
  int64_t l = -1;
  float f = -1;
  double d = -1;
  bool b = false;
  std::string s = "unset";

  // Ties each JSON key to a member pointer; a member left out of this tuple would have no key to
  // be read from.
  static constexpr auto Fields() {
    return std::make_tuple(wire::Field("i", &Probe::i), wire::Field("l", &Probe::l), wire::Field("f", &Probe::f),
                           wire::Field("d", &Probe::d), wire::Field("b", &Probe::b), wire::Field("s", &Probe::s));
  }
};

}  // namespace

// The unnamed namespace is closed before this macro and reopened after it, so the macro expands at
// global scope, where Probe can still be named within this source file.
LUNAVEO_WIRE_RECORD(Probe)

namespace {

TEST(JsonInterfaceTest, ReadsLoginAnswerWithNestedRecords) {
  const auto bean = JsonInterface::ToObject<ServerBean<LoginBean>>(R"({
    "code": 0, "time": 1700000000, "message": "ok",
    "data": {"user_id": 42, "authorization": "a_b_c", "date": 20261223,
             "abtest_tags": {"cash_line": "B"},
             "balance": {"chips": 3000, "ad2chips": {"ad_level": 2}},
             "life": {"timestamp": 1699990000, "extra": 1},
             "game": {"level": 7, "count": 3, "orders": [1, 2, 3], "fixities": {"count": 2}}},
    "events": ["Level_complete"],
    "notification": [{"name": "verification_check", "value": 12345}]})");
  ASSERT_NE(bean, nullptr);
  EXPECT_EQ(bean->time, 1700000000);
  ASSERT_NE(bean->data, nullptr);
  EXPECT_EQ(bean->data->user_id, 42);
  EXPECT_EQ(bean->data->authorization, "a_b_c");
  // The ASSERT checks come before each dereference because they end the test at once; an EXPECT
  // would carry on into a null pointer or an empty optional.
  ASSERT_TRUE(bean->data->abtest_tags);
  EXPECT_EQ(bean->data->abtest_tags->at("cash_line"), "B");
  ASSERT_NE(bean->data->balance, nullptr);
  EXPECT_EQ(bean->data->balance->chips, 3000);
  EXPECT_EQ(bean->data->balance->GetAdLevel(), 2);
  ASSERT_NE(bean->data->life, nullptr);
  EXPECT_EQ(bean->data->life->timestamp, 1699990000);
  ASSERT_NE(bean->data->game, nullptr);
  EXPECT_EQ(bean->data->game->level, 7);
  ASSERT_TRUE(bean->data->game->orders);
  EXPECT_EQ(*bean->data->game->orders, (std::vector<int32_t>{1, 2, 3}));
  ASSERT_NE(bean->data->game->fixities, nullptr);
  EXPECT_EQ(bean->data->game->fixities->count, 2);
  // The body has no "sign" and no "rp_normal", so the nested record stays a null pointer and the
  // list stays without a value, rather than becoming empty objects.
  EXPECT_EQ(bean->data->sign, nullptr);
  EXPECT_FALSE(bean->data->game->rp_normal.has_value());
  ASSERT_TRUE(bean->events);
  EXPECT_EQ(bean->events->at(0), "Level_complete");
  ASSERT_TRUE(bean->notification);
  ASSERT_EQ(bean->notification->size(), 1u);
  // A number under a text member arrives as its decimal text.
  EXPECT_EQ(bean->notification->front()->value, "12345");
}

// A row holds the JSON and the complete expected Probe, so members the JSON does not mention must
// be listed with Probe's defaults, -1, false or "unset".
struct LenientCase {
  // Used as the test's name suffix, so it must be unique among the rows and hold just letters,
  // digits and underscores, as googletest requires.
  const char* name;
  const char* json;
  int32_t i;
  int64_t l;
  float f;
  double d;
  bool b;
  const char* s;
};

class LenientReadingTest : public ::testing::TestWithParam<LenientCase> {};

TEST_P(LenientReadingTest, ConvertsAsTheWireAllows) {
  const auto& c = GetParam();
  const auto probe = JsonInterface::ToObject<Probe>(c.json);
  ASSERT_NE(probe, nullptr) << c.json;
  EXPECT_EQ(probe->i, c.i) << c.json;
  EXPECT_EQ(probe->l, c.l) << c.json;
  EXPECT_FLOAT_EQ(probe->f, c.f) << c.json;
  EXPECT_DOUBLE_EQ(probe->d, c.d) << c.json;
  EXPECT_EQ(probe->b, c.b) << c.json;
  EXPECT_EQ(probe->s, c.s) << c.json;
}

// Quoted and bare values follow different rules. The text "1.5" under the integer l becomes 0 and
// the record survives, whereas a bare 1.5 under an integer rejects the whole record, as
// MismatchedShapesGiveNoRecord shows. Blanks around a number, a leading plus and an exponent are
// accepted in text: " 42 " gives 42, "+9" gives 9 and "1e2" gives 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, LenientReadingTest,
    ::testing::Values(
        // Text that parses is taken as the number; text that does not is 0.
        LenientCase{"parseable_texts", R"({"i":"12","l":"-7","f":"0.5","d":"2.25","b":"True","s":"x"})", 12, -7, 0.5f, 2.25, true, "x"},
        LenientCase{"unparseable_texts_are_zero", R"({"i":"abc","l":"1.5","f":"x","d":"","b":"yes"})", 0, 0, 0, 0, false, "unset"},
        LenientCase{"blanks_signs_and_exponents", R"({"i":" 42 ","l":"+9","f":"1e2","d":"-3"})", 42, 9, 100, -3, false, "unset"},
        // Text out of range for the member is 0, not a wrapped value.
        LenientCase{"texts_out_of_range_are_zero", R"({"i":"4294967296","l":"99999999999999999999"})", 0, 0, -1, -1, false, "unset"},
        // Integers are accepted by every number member and by text.
        LenientCase{"integers_everywhere", R"({"i":3,"l":8589934592,"f":4,"d":5,"s":6})", 3, 8589934592LL, 4, 5, false, "6"},
        // Reals by float, double and text; booleans by text.
        LenientCase{"reals_by_float_double_and_text", R"({"f":1.25,"d":0.1,"s":2.5})", -1, -1, 1.25f, 0.1, false, "2.5"},
        LenientCase{"booleans_by_bool_and_text", R"({"s":true,"b":true})", -1, -1, -1, -1, true, "true"},
        // Null and absent keys keep the defaults; unknown keys are skipped.
        LenientCase{"null_absent_and_unknown_keys", R"({"i":null,"s":null,"unknown":{"deep":[1,2]},"other":"x"})", -1, -1, -1, -1, false, "unset"},
        // A repeated key takes its last value; escaped keys and texts are read unescaped.
        LenientCase{"repeated_key_takes_the_last", R"({"i":1,"i":2})", 2, -1, -1, -1, false, "unset"},
        LenientCase{"escaped_keys_and_texts", R"({"\u0069":5,"s":"\u7ea2\n\"x\""})", 5, -1, -1, -1, false, "红\n\"x\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonInterfaceTest, MismatchedShapesGiveNoRecord) {
  // The limits sit just past the edge: 2147483648 is one above the int32_t maximum, and
  // 18446744073709551615 is 2^64 - 1, beyond the int64_t maximum of 2^63 - 1.
  for (const char* json : {
           R"({"i":1.5})",          // a real is not an integer
           R"({"i":2147483648})",   // out of range for 32 bits
           R"({"l":18446744073709551615})",
           R"({"i":true})",         // a boolean is not a number
           R"({"b":1})",            // nor a number a boolean
           R"({"s":{"a":1}})",      // an object is not text
           R"({"s":[1]})",
           R"({"i":[1]})",
       }) {
    EXPECT_EQ(JsonInterface::ToObject<Probe>(json), nullptr) << json;
  }
  // A fault deep inside a nested record spoils the whole answer.
  EXPECT_EQ(JsonInterface::ToObject<ServerBean<LifeBalance>>(R"({"code":0,"data":{"balance":{"chips":[]}}})"),
            nullptr);
  // The same holds for a container of the wrong kind: an object under "cash" is refused, and the
  // envelope goes with it although its code was readable.
  EXPECT_EQ(JsonInterface::ToObject<ServerBean<Configs>>(R"({"code":0,"data":{"config":{"cash":{"id":1}}}})"),
            nullptr);
}

// No partly filled envelope comes back. The bodies cover text cut short, extra text after a
// complete object, valid JSON whose root is not an object, bytes that are not UTF-8, and a syntax
// fault placed after a good "code".
TEST(JsonInterfaceTest, UnreadableBodiesGiveNoEnvelope) {
  for (const char* body : {"", "   ", "<html>502 Bad Gateway</html>", "{\"code\":0", "{\"code\":0}}", "[1,2]",
                           "\"text\"", "null", "{\"code\":0,}", "{\"code\":\"0\" \"time\":1}",
                           "{\"code\":0,\"message\":\"\xff\xfe\"}", "{\"code\":0,\"x\":[1,,2]}"}) {
    EXPECT_EQ(JsonInterface::ToObject<ServerBean<LoginBean>>(body), nullptr) << body;
  }
}

// A caller has to test two pointers: a null bean means the body could not be read, a null data
// means it was read but carried no record.
TEST(JsonInterfaceTest, MissingOrNullDataGivesEnvelopeWithoutRecord) {
  for (const char* body : {R"({"code":0,"time":5})", R"({"code":0,"time":5,"data":null})"}) {
    const auto bean = JsonInterface::ToObject<ServerBean<LifeBalance>>(body);
    ASSERT_NE(bean, nullptr) << body;
    EXPECT_EQ(bean->code, 0);
    EXPECT_EQ(bean->time, 5);
    EXPECT_EQ(bean->data, nullptr);
  }
}

TEST(JsonInterfaceTest, ChipsSentAsTextAreRead) {
  // The lenient rules reach through the envelope into nested records: the quoted code is accepted,
  // "12" becomes 12, and "abc" under extra becomes 0 without spoiling the answer.
  const auto bean = JsonInterface::ToObject<ServerBean<LifeBalance>>(
      R"({"code":"0","data":{"balance":{"chips":"12"},"life":{"extra":"abc"}}})");
  ASSERT_NE(bean, nullptr);
  ASSERT_NE(bean->data, nullptr);
  ASSERT_NE(bean->data->balance, nullptr);
  EXPECT_EQ(bean->data->balance->chips, 12);
  ASSERT_NE(bean->data->life, nullptr);
  EXPECT_EQ(bean->data->life->extra, 0);
}

TEST(JsonInterfaceTest, ListAndMapAnswersRead) {
  const auto messages = JsonInterface::ToObject<ServerBean<MessageList>>(
      R"({"code":0,"data":[{"id":"7","type":"mail","data":{"k":"v"}},null]})");
  ASSERT_NE(messages, nullptr);
  ASSERT_NE(messages->data, nullptr);
  // The null element is kept as a null pointer, so positions match the server's list; code walking
  // the list must check each element.
  ASSERT_EQ(messages->data->size(), 2u);
  ASSERT_NE(messages->data->at(0), nullptr);
  EXPECT_EQ(messages->data->at(0)->id, 7);
  EXPECT_EQ(messages->data->at(0)->data->at("k"), "v");
  EXPECT_EQ(messages->data->at(1), nullptr);

  const auto target = JsonInterface::ToObject<ServerBean<FinalTargetBean>>(
      R"({"code":0,"data":{"b":"2","a":1}})");
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target->data, nullptr);
  // The server's key order is kept.
  EXPECT_EQ(target->data->begin()->first, "b");
  // The bare number 1 is stored as the text "1", because this map holds text values.
  EXPECT_EQ(target->data->at("a"), "1");
}

TEST(JsonInterfaceTest, LargeMapsKeepOrderAndLastValue) {
  std::string json = R"({"count":{)";
  // Writes ids from 600 down to 500, which is 101 keys, in falling order so that a sorted map
  // would begin with "500" instead.
  for (int id = 600; id >= 500; --id) json += "\"" + std::to_string(id) + "\":" + std::to_string(id % 7) + ",";
  // Repeats 550 after the loop's trailing comma. Its first value was 550 % 7 = 4; the later 99
  // must replace it without adding an entry, so the size stays 101.
  json += R"("550":99}})";
  const auto cash = JsonInterface::ToObject<CashBean>(json);
  ASSERT_NE(cash, nullptr);
  ASSERT_TRUE(cash->count);
  EXPECT_EQ(cash->count->size(), 101u);
  EXPECT_EQ(cash->count->begin()->first, "600");
  EXPECT_EQ(cash->count->at("550"), 99);
  EXPECT_EQ(cash->count->at("501"), 501 % 7);
}

TEST(JsonInterfaceTest, ReceiptTimestampIsLocalNotTheServers) {
  double now = 12.5;
  // The lambda captures now by reference, so assigning to now moves the clock. The first record is
  // stamped 12.5 and the second 20, each at the moment it is read.
  wire::LocalClock::SetSource([&] { return now; });
  const auto game = JsonInterface::ToObject<Game>(R"({"timestamp":99999,"level":3})");
  now = 20;
  const auto balance = JsonInterface::ToObject<Balance>(R"({"timestamp":1,"chips":5})");
  // The source refers to a local variable, so it is removed before the assertions below, any of
  // which could leave the function early and keep a dangling reference installed.
  wire::LocalClock::SetSource(nullptr);
  ASSERT_NE(game, nullptr);
  ASSERT_NE(balance, nullptr);
  EXPECT_FLOAT_EQ(game->timestamp, 12.5f);
  EXPECT_FLOAT_EQ(balance->timestamp, 20.0f);
  // A server-side timestamp that means server time (lives) is kept as sent.
  EXPECT_EQ(JsonInterface::ToObject<LifeBean>(R"({"timestamp":1700000000})")->timestamp, 1700000000);
  // The local time never travels.
  EXPECT_EQ(JsonInterface::ToString(*balance).find("timestamp"), std::string::npos);
}

TEST(JsonInterfaceTest, WrittenRecordsReadBackWhole) {
  ServerBean<LoginBean> bean;
  bean.code = 1202;
  bean.time = 1766460000;
  bean.data = std::make_shared<LoginBean>();
  // This is 2^53 + 1; passing through a double would turn it into 9007199254740992.
  bean.data->user_id = 9007199254740993LL;  // beyond double precision: must travel as an integer
  bean.data->authorization = "t_中文_x";
  bean.data->abtest_tags = wire::OrderedMap<std::string>{{"z", "B"}, {"a", "X"}};
  bean.data->balance = std::make_shared<Balance>();
  bean.data->balance->recent_worth = 0.3f;
  bean.data->game = std::make_shared<Game>();
  bean.data->game->rp_normal = std::vector<int32_t>{};
  bean.notification = std::vector<wire::Ptr<NotificationBean>>{std::make_shared<NotificationBean>()};
  bean.notification->front()->name = "chips_box";
  // The value is JSON carried as plain text. Its quotes have to be escaped on writing and restored
  // on reading, so that the text can be parsed a second time as a ChipsBoxInfo below.
  bean.notification->front()->value = R"({"chips":5})";

  const std::string text = JsonInterface::ToString(bean);
  EXPECT_NE(text.find("\"recent_worth\":0.3"), std::string::npos) << text;
  const auto back = JsonInterface::ToObject<ServerBean<LoginBean>>(text);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->code, 1202);
  ASSERT_NE(back->data, nullptr);
  EXPECT_EQ(back->data->user_id, 9007199254740993LL);
  EXPECT_EQ(back->data->authorization, "t_中文_x");
  EXPECT_EQ(back->data->abtest_tags->at("z"), "B");
  EXPECT_FLOAT_EQ(back->data->balance->recent_worth, 0.3f);
  // An empty list stays a list; a missing record stays missing.
  ASSERT_TRUE(back->data->game->rp_normal.has_value());
  EXPECT_TRUE(back->data->game->rp_normal->empty());
  EXPECT_FALSE(back->data->game->rp_large.has_value());
  EXPECT_EQ(back->data->sign, nullptr);
  EXPECT_EQ(back->notification->front()->value, R"({"chips":5})");
  const auto box = JsonInterface::ToObject<ChipsBoxInfo>(back->notification->front()->value);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->chips, 5);
}

}  // namespace

namespace {

TEST(LocalClockTest, InstalledClockServesOnlyItsOwnThread) {
  wire::LocalClock::SetSource([] { return 1e6; });
  EXPECT_FLOAT_EQ(wire::LocalClock::Now(), 1e6f);
  float other = 0;
  // The new thread has no source installed and reads the default clock. Joining at once makes sure
  // other has been written before it is compared.
  std::thread([&] { other = wire::LocalClock::Now(); }).join();
  EXPECT_LT(other, 1e6f);
  EXPECT_GE(other, 0.0f);
  // A null source brings the default clock back on this thread, which the next line confirms by
  // reading a value below the installed 1e6.
  wire::LocalClock::SetSource(nullptr);
  EXPECT_LT(wire::LocalClock::Now(), 1e6f);
}

}  // namespace
