// Records the client holds from its login follow a call's side effects through notifications:
// a level report that fills the piggy bank and gives tickets says so with "chips_box", a
// sign-in, a video or a spin with "task_update". A path whose own record carries the box or
// the tasks sends no such note, and a refused call none at all.
#include <gtest/gtest.h>

#include <map>

#include "client/net/wire/json_interface.h"
#include "tests/server/reward_fixture.h"

namespace server::testing {
namespace {

class SideNotesTest : public RewardTest {
 protected:
  void SetUp() override {
    RewardTest::SetUp();
    StartWithRules([](nlohmann::json& rules) { rules["chips_box"]["min_chips"] = 1; });
  }
  // The notes of one answer by name, in order.
  template <class T>
  static std::multimap<std::string, std::string> Notes(const std::shared_ptr<ServerBean<T>>& bean) {
    std::multimap<std::string, std::string> notes;
    if (bean && bean->notification)
      for (const auto& n : *bean->notification)
        if (n && n->name != "verification_check") notes.emplace(n->name, n->value);
    return notes;
  }
  static std::map<std::string, int32_t> Tasks(const std::multimap<std::string, std::string>& notes) {
    std::map<std::string, int32_t> counts;
    for (auto [it, end] = notes.equal_range("task_update"); it != end; ++it) {
      auto item = JsonInterface::ToObject<TaskItemInfo>(it->second);
      EXPECT_TRUE(item) << it->second;
      if (item) counts[item->name] = item->amount;
    }
    return counts;
  }
};

TEST_F(SideNotesTest, ALevelReportSendsTheBoxItFilledAndThePiggyBanksOwnAnswerDoesNot) {
  Player p = NewPlayer("notes-box");
  auto play = ClearLevel(p, true);
  const auto notes = Notes(play);
  ASSERT_EQ(notes.count("chips_box"), 1u) << "the level's red packets fill the box and it gives a ticket";
  auto noted = JsonInterface::ToObject<ChipsBoxInfo>(notes.find("chips_box")->second);
  ASSERT_TRUE(noted);
  NextSecond();
  auto login = p.client->Login("api/user/auto_login").As<LoginBean>();
  ASSERT_TRUE(login && login->data && login->data->chips_box);
  EXPECT_EQ(JsonInterface::ToString(*noted), JsonInterface::ToString(*login->data->chips_box));
  EXPECT_GT(noted->chips, 0);
  EXPECT_EQ(noted->key_count, 1);
  EXPECT_EQ(noted->chance, 1);
  EXPECT_TRUE(Notes(login).empty()) << "a login carries the box itself";

  // The claim empties the box; the answer's own record says so, no note runs ahead of it.
  NextSecond();
  auto claim = p.client->Call("api/chips_box/claim").As<ChipsBoxBean>();
  ASSERT_TRUE(claim && claim->code == 0 && claim->data);
  EXPECT_EQ(claim->data->chips_box->chips, 0);
  EXPECT_EQ(Notes(claim).count("chips_box"), 0u);
  NextSecond();
  auto refused = p.client->Call("api/chips_box/claim").As<ChipsBoxBean>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, 1013);
  EXPECT_TRUE(Notes(refused).empty());
}

TEST_F(SideNotesTest, TaskCountsFollowSignInsVideosAndSpinsButNotTheTaskPaths) {
  Player p = NewPlayer("notes-task");
  NextSecond();
  auto sign = p.client->Call("api/sign/sign").As<SignBalance>();
  ASSERT_TRUE(sign && sign->code == 0);
  EXPECT_EQ(Tasks(Notes(sign)), (std::map<std::string, int32_t>{{"sign", 1}}));
  EXPECT_EQ(Notes(sign).count("chips_box"), 0u) << "the box did not change";

  NextSecond();
  auto spin = p.client->Call("api/spin/play", TestClient::AdParams("0.01")).As<SpinSignBalance>();
  ASSERT_TRUE(spin && spin->code == 0);
  EXPECT_EQ(Tasks(Notes(spin)), (std::map<std::string, int32_t>{{"ad", 1}, {"spin", 1}}));

  // The claim's video counts too, but the answer brings the whole task record.
  NextSecond();
  wire::ParamMap params = TestClient::AdParams("0.02");
  params["order"] = "4";
  params["level"] = "1";
  auto claim = p.client->Call("api/task/claim", params).As<TaskBean>();
  ASSERT_TRUE(claim && claim->code == 0 && claim->data);
  EXPECT_EQ(claim->data->task->progress->ad->value, 2);
  EXPECT_TRUE(Tasks(Notes(claim)).empty());

  NextSecond();
  auto again = p.client->Call("api/sign/sign").As<SignBalance>();
  ASSERT_TRUE(again);
  EXPECT_NE(again->code, 0) << "one sign-in a day";
  EXPECT_TRUE(Notes(again).empty());
}

}  // namespace
}  // namespace server::testing
