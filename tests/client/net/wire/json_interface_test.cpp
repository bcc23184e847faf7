#include "client/net/wire/json_interface.h"

#include <gtest/gtest.h>

#include "client/net/wire/records.h"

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
  ASSERT_TRUE(bean->data->abtest_tags);
  EXPECT_EQ(bean->data->abtest_tags->at("cash_line"), "B");
  ASSERT_NE(bean->data->balance, nullptr);
  EXPECT_EQ(bean->data->balance->chips, 3000);
  EXPECT_EQ(bean->data->balance->GetAdLevel(), 2);
  ASSERT_NE(bean->data->game, nullptr);
  EXPECT_EQ(bean->data->game->level, 7);
  ASSERT_TRUE(bean->data->game->orders);
  EXPECT_EQ(*bean->data->game->orders, (std::vector<int32_t>{1, 2, 3}));
  ASSERT_NE(bean->data->game->fixities, nullptr);
  EXPECT_EQ(bean->data->game->fixities->count, 2);
  EXPECT_EQ(bean->data->sign, nullptr);
  ASSERT_TRUE(bean->notification);
  ASSERT_EQ(bean->notification->size(), 1u);
  EXPECT_EQ(bean->notification->front()->value, "12345");
}

}  // namespace
