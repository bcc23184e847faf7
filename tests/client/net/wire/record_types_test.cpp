/*
 * Runs one typed test over the server's answer envelopes and two bare records, checking which JSON
 * shapes JsonInterface turns into a record and which it refuses.
 */
#include <gtest/gtest.h>

#include "client/net/wire/json_interface.h"
#include "client/net/wire/records.h"

namespace {

// Every record of the wire, read and written through the same field table.
template <class T>
class RecordTypesTest : public ::testing::Test {};

using AllRecords = ::testing::Types<
    ServerBean<LoginBean>, ServerBean<Configs>, ServerBean<LifeBalance>, ServerBean<LifeGameBalance>,
    ServerBean<MessageList>, ServerBean<MessageMarkBean>, ServerBean<SignBalance>, ServerBean<CashApply>,
    ServerBean<CashHistoryBean>, ServerBean<RedeemBalance>, ServerBean<ScoreBean>, ServerBean<SpinSignBalance>,
    ServerBean<SeckillBalance>, ServerBean<BlindBoxInfo>, ServerBean<BlindBoxHistory>,
    ServerBean<InviteInfoBean>, ServerBean<InviteRHistoryBean>, ServerBean<InviteCHistoryBean>,
    ServerBean<InviteRankInfo>, ServerBean<InviteRankList>, ServerBean<InviteRankConfig>,
    ServerBean<ChipsBoxBean>, ServerBean<OnlineSmallBean>, ServerBean<TaskBean>, ServerBean<FinalTargetBean>,
    ServerBean<UpgradeCheck>, ChipsBoxInfo, TaskItemInfo>;
TYPED_TEST_SUITE(RecordTypesTest, AllRecords);

// "{}" has to give a record although no key is present, so an absent field is no error. Writing
// that bare record out must again give text the reader accepts.
TYPED_TEST(RecordTypesTest, ObjectsReadAndOtherShapesDoNot) {
  const auto empty = JsonInterface::ToObject<TypeParam>("{}");
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(JsonInterface::ToObject<TypeParam>(JsonInterface::ToString(*empty)), nullptr);
  // "null" is well-formed JSON yet must give no record, just like the cut-off "{" and the empty
  // text.
  for (const char* text : {"[]", "12", "\"text\"", "{", "", "null"}) {
    EXPECT_EQ(JsonInterface::ToObject<TypeParam>(text), nullptr) << text;
  }
}

}  // namespace
