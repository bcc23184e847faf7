// The protocol page's endpoint tables against the servers' own path tables: every path, its
// method, its parameters and whether it carries the verification point.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "server/game_endpoints.h"
#include "server/report_server.h"
#include "tests/support/protocol_page.h"

namespace server::testing {
namespace {

using tests_support::PageEndpoint;
using tests_support::ProtocolPage;

// Compares the endpoint tables parsed from the protocol page with the ones the game and report
// servers use, in both directions. Rows of the page are looked up in the server's table and
// compared, and their paths are gathered in a set; the server's table is then walked against that
// set, so a path known to one side alone fails. The helper here merges the parameter names of a
// row's forms into one set, dropping order and repeats.
std::set<std::string> Keys(const PageEndpoint& e) {
  std::set<std::string> keys;
  for (const auto& form : e.forms) keys.insert(form.begin(), form.end());
  return keys;
}

TEST(ProtocolEndpointsTest, GameServerTableMatchesThePage) {
  const auto page = ProtocolPage::GameEndpoints();
  ASSERT_FALSE(page.empty()) << "no game-server endpoint table on the protocol page";
  const std::set<std::string> adKeys(ProtocolPage::AdParameters().begin(), ProtocolPage::AdParameters().end());
  std::set<std::string> listed;
  for (const PageEndpoint& row : page) {
    SCOPED_TRACE(row.path);
    EXPECT_TRUE(listed.insert(row.path).second) << "listed twice";
    const GameServer::Endpoint* endpoint = FindEndpoint(row.path);
    // Fatal, because the pointer is read on the next lines.
    ASSERT_NE(endpoint, nullptr) << "on the page, unknown to the server";
    EXPECT_EQ(row.method, endpoint->method);
    const bool later = endpoint->action == nullptr;
    // Comparing two booleans checks both directions: an unmarked later path fails, and so does a
    // marked path that has an action.
    EXPECT_EQ(row.codes == "1005", later) << "a path of a later release is marked 1005, and only such a path";
    if (later) continue;  // refused whatever it carries
    EXPECT_EQ(row.point, endpoint->ad);
    std::set<std::string> own;
    // Ad parameters are taken out first, so the server's own list is compared without them.
    for (const std::string& key : Keys(row)) {
      if (!adKeys.count(key)) own.insert(key);
    }
    EXPECT_EQ(own, std::set<std::string>(endpoint->own.begin(), endpoint->own.end()));
    // With the ad names removed above, this is what still ties them to the flag, using ad_source
    // as the sign.
    EXPECT_EQ(Keys(row).count("ad_source") == 1, endpoint->ad) << "the ad parameters go with the point";
  }
  for (const auto& endpoint : GameEndpointTable()) {
    EXPECT_TRUE(listed.count(endpoint.path)) << endpoint.path << " is served but not on the page";
  }
}

TEST(ProtocolEndpointsTest, ReportServerTableMatchesThePage) {
  const auto page = ProtocolPage::ReportEndpoints();
  ASSERT_FALSE(page.empty()) << "no report-server endpoint table on the protocol page";
  const auto served = ReportServer::PathParameters();
  std::set<std::string> listed;
  for (const PageEndpoint& row : page) {
    SCOPED_TRACE(row.path);
    listed.insert(row.path);
    EXPECT_EQ(row.method, "POST");
    const auto it = served.find(row.path);
    ASSERT_NE(it, served.end()) << "on the page, unknown to the server";
    EXPECT_EQ(Keys(row), it->second);
  }
  for (const auto& [path, keys] : served) EXPECT_TRUE(listed.count(path)) << path << " is served but not on the page";
}

}  // namespace
}  // namespace server::testing
