// The protocol page lists every record's keys; the reader and writer work from the records'
// field tables. Both must name the same keys in the same order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "client/net/wire/records.h"

namespace {

// The comma fold runs from the first tuple element to the last, so the keys come out in the order
// R::Fields() declares them. The vector comparison in the test depends on that order.
template <class R>
std::vector<std::string> KeysOf() {
  std::vector<std::string> keys;
  std::apply([&](const auto&... field) { (keys.emplace_back(field.key), ...); }, R::Fields());
  return keys;
}

// Record name -> keys in the order the page's records table lists them.
std::map<std::string, std::vector<std::string>> PageRecords() {
  // Without the variable the answer is an empty map, the same as for a page that can't be opened.
  // The test asserts the variable first, so the two cases fail with different messages.
  const char* root = std::getenv("LUNAVEO_SOURCE_DIR");
  if (!root) return {};
  std::ifstream file(std::string(root) + "/docs/protocol.md");
  std::map<std::string, std::vector<std::string>> records;
  // Matches a whole table line: a backticked record name, then one cell of members. Heading and
  // separator rows have no backticked first cell and fall through.
  const std::regex row(R"(^\| `(\w+)` \| (.*) \|$)");
  // A key is a backticked word followed by a plain type or by another backtick, which opens a
  // record type. In "`life` `LifeBean`" the match takes "life" and also consumes the type's
  // opening backtick, so LifeBean can't be picked up as a key of its own.
  const std::regex member(R"(`(\w+)` (?:text|int|long|float|double|bool|list|map|`))");
  std::string line;
  bool inRecords = false;
  while (std::getline(file, line)) {
    // Each "## " heading sets the flag again, so reading stops at the next section. A "### "
    // heading doesn't start with "## " and leaves the flag alone.
    if (line.rfind("## ", 0) == 0) inRecords = line == "## 8. Records";
    std::smatch match;
    if (!inRecords || !std::regex_match(line, match, row)) continue;
    std::string cells = match[2];
    std::vector<std::string> keys;
    // "(all of `Base`)" stands for the base record's keys, listed first.
    const std::regex base(R"(^\(all of `(\w+)`\), )");
    std::smatch baseMatch;
    if (std::regex_search(cells, baseMatch, base)) {
      // Only rows already read can be found here, so the base record has to stand above its
      // derived records in the table. An unknown base would start the list empty and the
      // comparison would fail.
      keys = records[baseMatch[1]];
      cells = baseMatch.suffix();
    }
    // Walks the matches left to right and appends behind the base keys, which keeps the page's
    // order.
    for (auto it = std::sregex_iterator(cells.begin(), cells.end(), member); it != std::sregex_iterator(); ++it) {
      keys.push_back((*it)[1]);
    }
    records[match[1]] = keys;
  }
  return records;
}

TEST(ProtocolPageTest, RecordsTableMatchesTheFieldTables) {
  ASSERT_NE(std::getenv("LUNAVEO_SOURCE_DIR"), nullptr);
  const auto page = PageRecords();
  ASSERT_FALSE(page.empty()) << "no records table found on the protocol page";
  // ASSERT_NE inside the lambda returns from the lambda only, so a record absent from the page
  // doesn't stop the checks after it. It also keeps it->second from being read through page.end().
  const auto check = [&](const char* name, const std::vector<std::string>& keys) {
    const auto it = page.find(name);
    ASSERT_NE(it, page.end()) << name << " is missing from the page";
    EXPECT_EQ(it->second, keys) << name;
  };
// The type's own spelling is the row name looked up. Checks run from this list to the page, so a
// new record needs a line of its own here to be compared.
#define CHECK_RECORD(T) check(#T, KeysOf<T>())
  CHECK_RECORD(RpfSwitch);
  CHECK_RECORD(RpfBean);
  CHECK_RECORD(Ad2Chips);
  CHECK_RECORD(Balance);
  CHECK_RECORD(LifeBean);
  CHECK_RECORD(Fixed);
  CHECK_RECORD(Score);
  CHECK_RECORD(Game);
  CHECK_RECORD(LifeBalance);
  CHECK_RECORD(LifeGameBalance);
  CHECK_RECORD(SignBean);
  CHECK_RECORD(CashBean);
  CHECK_RECORD(CashHistory);
  CHECK_RECORD(RedeemBean);
  CHECK_RECORD(Weixin);
  CHECK_RECORD(RpOfflineNormal);
  CHECK_RECORD(ChipsBoxInfo);
  CHECK_RECORD(OnlineSmall);
  CHECK_RECORD(TaskProgressInfo);
  CHECK_RECORD(TaskProgress);
  CHECK_RECORD(TaskInfo);
  CHECK_RECORD(TaskItemInfo);
  CHECK_RECORD(UpgradeCheck);
  CHECK_RECORD(LoginBean);
  CHECK_RECORD(LifeConfig);
  CHECK_RECORD(AdUnitCustom);
  CHECK_RECORD(ConfigRefresh);
  CHECK_RECORD(CashItem);
  CHECK_RECORD(RedeemItem);
  CHECK_RECORD(ChipsLimitBean);
  CHECK_RECORD(ChipsLimit);
  CHECK_RECORD(RewardInfo);
  CHECK_RECORD(SpinConfig);
  CHECK_RECORD(InviteTaskBean);
  CHECK_RECORD(InviteConfigBean);
  CHECK_RECORD(SignConfig);
  CHECK_RECORD(ChipsBoxConfig);
  CHECK_RECORD(TaskTargetConfig);
  CHECK_RECORD(TaskRedeemConfig);
  CHECK_RECORD(TaskConfig);
  CHECK_RECORD(ConfigBean);
  CHECK_RECORD(Configs);
  CHECK_RECORD(SpinInfo);
  CHECK_RECORD(CustomSignItem);
  CHECK_RECORD(CustomSign);
  CHECK_RECORD(CustomSeckillLimit);
  CHECK_RECORD(CustomSeckillRound);
  CHECK_RECORD(CustomSeckillInfo);
  CHECK_RECORD(BlindBoxChips);
  CHECK_RECORD(BlindBoxRecent);
  CHECK_RECORD(BlindBox);
  CHECK_RECORD(InviteFriendsBean);
  CHECK_RECORD(CustomInviteBean);
  CHECK_RECORD(InviteRHistory);
  CHECK_RECORD(InviteCHistory);
  CHECK_RECORD(InviteRankItemModel);
  CHECK_RECORD(InviteRankDay);
  CHECK_RECORD(InviteRankMine);
  CHECK_RECORD(InviteRankConfigItemModel);
  CHECK_RECORD(MessageBean);
  CHECK_RECORD(MessageMarkBean);
  CHECK_RECORD(SignBalance);
  CHECK_RECORD(CashApply);
  CHECK_RECORD(CashHistoryBean);
  CHECK_RECORD(RedeemBalance);
  CHECK_RECORD(ScoreBean);
  CHECK_RECORD(SpinSignBalance);
  CHECK_RECORD(SeckillBalance);
  CHECK_RECORD(BlindBoxInfo);
  CHECK_RECORD(BlindBoxHistory);
  CHECK_RECORD(InviteInfoBean);
  CHECK_RECORD(InviteRHistoryBean);
  CHECK_RECORD(InviteCHistoryBean);
  CHECK_RECORD(InviteRankInfo);
  CHECK_RECORD(InviteRankList);
  CHECK_RECORD(InviteRankConfig);
  CHECK_RECORD(ChipsBoxBean);
  CHECK_RECORD(OnlineSmallBean);
  CHECK_RECORD(TaskBean);
#undef CHECK_RECORD
}

}  // namespace
