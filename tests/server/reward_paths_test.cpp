// Every reward path over HTTP: what it pays (the amount the client would show before the
// answer), how often it pays (its own or the daily limit), and that a replayed request is
// answered alike and pays nothing more.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>

#include "client/net/wire/level_report.h"
#include "server/rules/rules_config.h"
#include "tests/server/server_fixture.h"

namespace server::testing {
namespace {

constexpr float kWorth = 0.3f;

// Public, so the table of cases below can prepare each reward through it.
class RewardPathsTest : public ServerTest {
 public:
  using ServerTest::now;

  void SetUp() override {
    ServerTest::SetUp();
    // Score targets small enough that clearing level 1 fills several score red packets.
    auto rules = nlohmann::json::parse(DevelopmentRulesText());
    rules["score"]["first_target"] = 10;
    rules["score"]["target_step"] = 10;
    rulesFile = dataDir_.string() + "-rules.json";
    std::ofstream(rulesFile) << rules.dump();
    StartServer(rulesFile);
    client = NewClient("device-rewards");
    auto login = client->GuestLogin().As<LoginBean>();
    ASSERT_TRUE(login && login->data);
    userId = login->data->user_id;
    balance = *login->data->balance;
    auto configs = client->Call("api/configs").As<Configs>();
    ASSERT_TRUE(configs && configs->data && configs->data->config);
    config = configs->data->config;
  }
  void TearDown() override {
    std::filesystem::remove(rulesFile);
    ServerTest::TearDown();
  }

  // Clears level 1 cutting every item, so red packets and score points are earned.
  nlohmann::json ClearFirstLevelCuttingEverything() {
    auto start = client->Call("api/game/start").As<LifeGameBalance>();
    EXPECT_TRUE(start && start->data && start->data->game);
    const Game& game = *start->data->game;
    wire::LevelCuts cuts, fixedCuts;
    for (int position = 1; position <= game.count; ++position) {
      for (const auto& [item, count] : config->item_group->at(std::to_string(game.orders->at(position - 1)))) {
        cuts[position][std::stoi(item)] = count;
      }
    }
    const int fixedCount = game.fixities ? game.fixities->count : 0;
    Reply play = client->Call("api/game/play", {{"level", "1"},
                                                {"position", std::to_string(game.count)},
                                                {"cut", wire::LevelReport::ToText(cuts)},
                                                {"fixed_position", std::to_string(fixedCount)},
                                                {"fixed_cut", wire::LevelReport::ToText(fixedCuts)}});
    EXPECT_EQ(play.code(), 0) << play.body;
    Remember(play);
    return nlohmann::json::parse(play.body)["data"];
  }

  // Signs one request and keeps its bytes, so the very same request can be sent again.
  struct Sent {
    std::string body;
    httplib::Headers headers;
    Reply reply;
  };
  Sent Claim(const std::string& path, wire::ParamMap params) {
    now += 1;  // a new claim, not a retry of the last one
    wire::RequestSigner::AddServerCommonParams(params, "com.lunaveo.game", now.load(), 100, client->udid());
    wire::RequestSigner::ServerSignature(client->authorization, params, TestClient::settings().authKey);
    Sent sent{wire::UrlCodec::EncodeForm(params), {{"authorization", client->authorization}}, {}};
    sent.reply = client->Send(path, sent.body, sent.headers);
    return sent;
  }

  // Keeps the balance record of a successful answer: it decides what the next video pays.
  void Remember(const Reply& reply) {
    auto bean = reply.As<LifeBalance>();
    if (bean && bean->code == 0 && bean->data && bean->data->balance) balance = *bean->data->balance;
  }

  std::int64_t NormalChips() const {
    return balance.GetNormalChips(kWorth, config->chips_limit->rpf_normal->min, config->chips_limit->rpf_normal->max);
  }
  std::int64_t LargeChips() const {
    return balance.GetLargeChips(kWorth, config->chips_limit->rpf_large->min, config->chips_limit->rpf_large->max);
  }

  std::size_t LedgerRows(const std::string& reason) {
    std::size_t n = 0;
    for (const auto& row : db().Ledger(userId)) n += row.reason == reason;
    return n;
  }

  std::string rulesFile;
  std::unique_ptr<TestClient> client;
  std::int64_t userId = 0;
  Balance balance;
  std::shared_ptr<ConfigBean> config;
};

struct RewardCase {
  const char* name;
  const char* path;
  bool video;               // carries the ad parameters and counts as a rewarded video
  const char* reason;       // its ledger rows; null when it pays no money
  // Makes the reward available; answers how many claims pay before the refusal.
  std::function<int(RewardPathsTest&)> prepare;
  int refusal;              // the code of the claim past the limit
  bool daily;               // the limit starts again the next server day
  std::function<std::int64_t(const RewardPathsTest&)> amount;
  // What the claim gives besides money, read from the answer's data: checked to move by one
  // step each paid claim.
  std::function<std::int64_t(const nlohmann::json&)> counter;
  std::int64_t step;
};

std::int64_t Read(const nlohmann::json& data, std::initializer_list<const char*> path) {
  const nlohmann::json* at = &data;
  for (const char* key : path) {
    if (!at->is_object() || !at->contains(key)) return -1;
    at = &(*at)[key];
  }
  return at->is_number() ? at->get<std::int64_t>() : -1;
}

TEST_F(RewardPathsTest, EachRewardPaysItsAmountUpToItsLimitAndAReplayPaysNothing) {
  const auto normal = [](const RewardPathsTest& t) { return t.NormalChips(); };
  const auto nothing = [](const RewardPathsTest&) -> std::int64_t { return 0; };
  const RewardCase cases[] = {
      {"life video", "api/life/ad", true, "life_ad", [](RewardPathsTest&) { return 5; }, 1013, true, normal,
       [](const nlohmann::json& d) { return Read(d, {"life", "extra"}); }, 1},
      {"auto-cut free", "api/game/auto_free", false, nullptr, [](RewardPathsTest&) { return 2; }, 1013, false, nothing,
       [](const nlohmann::json& d) { return Read(d, {"game", "auto_cut"}); }, 3},
      {"auto-cut video", "api/game/auto_ad", true, nullptr, [](RewardPathsTest&) { return 5; }, 1013, true, nothing,
       [](const nlohmann::json& d) { return Read(d, {"game", "auto_cut"}); }, 3},
      {"large red packet", "api/packet/large", true, "bubble_large", [](RewardPathsTest&) { return 3; }, 0, false,
       [](const RewardPathsTest& t) { return t.LargeChips(); }, nullptr, 0},
      {"score red packet", "api/rp_score/claim", true, "score",
       [](RewardPathsTest& t) {
         const auto data = t.ClearFirstLevelCuttingEverything();
         return static_cast<int>(Read(data, {"game", "rp_score_normal"}));
       },
       1013, false, normal, [](const nlohmann::json& d) { return Read(d, {"rp_score_normal"}); }, -1},
      {"offline red packet by video", "api/rp_offline/claim_ad", true, "offline_ad",
       [](RewardPathsTest& t) {
         t.now += 3600;
         auto login = t.client->Login("api/user/auto_login").As<LoginBean>();
         EXPECT_TRUE(login && login->data && login->data->rp_offline_normal);
         return login && login->data && login->data->rp_offline_normal ? login->data->rp_offline_normal->count : 0;
       },
       1013, false, normal, nullptr, 0},
  };
  for (const RewardCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const int limit = c.prepare(*this);
    ASSERT_GT(limit, 0);
    const wire::ParamMap params = c.video ? TestClient::AdParams("0.3") : wire::ParamMap{};
    std::int64_t counter = -1;
    for (int n = 0; n < limit; ++n) {
      SCOPED_TRACE("claim " + std::to_string(n + 1));
      const std::int64_t chipsBefore = db().LoadPlayer(userId)->chips;
      const std::int64_t expected = c.amount(*this);
      Sent sent = Claim(c.path, params);
      ASSERT_EQ(sent.reply.code(), 0) << sent.reply.body;
      const auto data = nlohmann::json::parse(sent.reply.body)["data"];
      EXPECT_EQ(Read(data, {"balance", "chips"}), chipsBefore + expected);
      if (c.reason) {
        EXPECT_GT(expected, 0);
      }
      if (c.counter) {
        const std::int64_t value = c.counter(data);
        if (n > 0) {
          EXPECT_EQ(value, counter + c.step);
        }
        counter = value;
      }
      Remember(sent.reply);
      if (n == 0) {
        // The same bytes again: the first answer, byte for byte, and nothing more paid.
        const auto rows = db().Ledger(userId).size();
        const auto version = db().LoadPlayer(userId)->version;
        EXPECT_EQ(client->Send(c.path, sent.body, sent.headers).body, sent.reply.body);
        EXPECT_EQ(db().Ledger(userId).size(), rows);
        EXPECT_EQ(db().LoadPlayer(userId)->version, version);
      }
    }
    if (c.reason) {
      EXPECT_EQ(LedgerRows(c.reason), static_cast<std::size_t>(limit));
    }
    if (c.refusal != 0) {
      const std::int64_t chips = db().LoadPlayer(userId)->chips;
      EXPECT_EQ(Claim(c.path, params).reply.code(), c.refusal) << "claim past the limit";
      EXPECT_EQ(db().LoadPlayer(userId)->chips, chips);
      if (c.daily) {
        now += 86400;
        EXPECT_EQ(Claim(c.path, params).reply.code(), 0) << "a new day, a new allowance";
      }
    }
    EXPECT_EQ(db().LedgerSum(userId), db().LoadPlayer(userId)->chips);
  }
}

// The daily video allowance caps every video reward together; a new day restores it.
TEST_F(RewardPathsTest, VideoRewardsStopWhenTheDailyAllowanceIsUsed) {
  const int allowance = balance.video_ad_chance;
  ASSERT_GT(allowance, 0);
  for (int n = 0; n < allowance; ++n) {
    ASSERT_EQ(Claim("api/packet/normal", TestClient::AdParams("0.3")).reply.code(), 0) << "video " << n + 1;
  }
  const std::size_t rows = db().Ledger(userId).size();
  EXPECT_EQ(Claim("api/packet/large", TestClient::AdParams("0.3")).reply.code(), 1014);
  EXPECT_EQ(Claim("api/life/ad", TestClient::AdParams("0.3")).reply.code(), 1014);
  EXPECT_EQ(db().Ledger(userId).size(), rows);
  now += 86400;
  EXPECT_EQ(Claim("api/packet/large", TestClient::AdParams("0.3")).reply.code(), 0);
}

}  // namespace
}  // namespace server::testing
