// The cash-out panel in both layouts against a scripted server: every refusal's toast in the
// order the checks run, the apply round trip, and the history rows per withdrawal state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/net/wire/json_interface.h"
#include "client/player/local_player.h"
#include "client/rewards/cash_pro.h"
#include "client/rewards/cash_record.h"
#include "client/rewards/wx_cash_panel.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "tests/client/ads/ads_fixture.h"
#include "tests/client/rewards/layout_panel.h"

namespace {

using nettest::Envelope;

// Tiers 401 (first withdrawal), 501 and 502 (the second waits for the first), 301 (no daily
// reset: listed only while its count is above 0 or -1).
constexpr const char* kConfig = R"({"cash":[
  {"id":401,"chips":3000,"money":0.3,"daily_reset":1},
  {"id":501,"chips":50000,"money":5,"daily_reset":1},
  {"id":502,"chips":100000,"money":10,"daily_reset":1},
  {"id":301,"chips":1000,"money":0.1,"daily_reset":0}],
  "cash_ad":{"day1":{"501":2}}})";

class WXCashPanelTest : public adstest::AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    LocalPlayer::UpdateConfigData(JsonInterface::ToObject<ConfigBean>(kConfig));
    panel = rewardtest::FromLayout<WXCashPanel>("WXCashPanel", canvas);
    ASSERT_NE(panel, nullptr);
    ui->SetPanel("wxCashPanel", panel);
    record = rewardtest::FromLayout<CashRecord>("CashRecord", canvas);
    ASSERT_NE(record, nullptr);
    ui->SetPanel("cashRecordPanel", record);
  }

  void Layout(const std::string& group) {
    LocalPlayer::UpdateLoginData(JsonInterface::ToObject<LoginBean>(R"({"abtest_tags":{"cash_line":")" + group + R"("}})"));
  }
  void Chips(int64_t chips) {
    auto b = std::make_shared<Balance>(*LocalPlayer::balance());
    b->chips = chips;
    LocalPlayer::UpdateBalance(b);
  }
  void Cash(const std::string& json) { LocalPlayer::UpdateCashInfo(JsonInterface::ToObject<CashBean>(json)); }

  void Open() {
    ui->ShowWXCash();
    StepFor(0.5);
  }
  std::string After(const std::function<void()>& act) {
    act();
    return ToastText();
  }

  engine::Text* RowText(int row, const std::string& path) {
    auto* t = panel->reuseItems.at(row)->transform()->Find(path);
    return t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
  }

  WXCashPanel* panel = nullptr;
  CashRecord* record = nullptr;
};

// Old layout: each check fails in turn as the state is mended one step at a time.
TEST_F(WXCashPanelTest, OldLayoutRefusesInCheckOrderThenApplies) {
  Layout("A");
  Chips(2000);
  Cash(R"({"count":{"401":0,"501":1,"502":1},"cash_total_money":1,"cash_daily_count":10,"day_count":1})");
  Open();
  ASSERT_TRUE(panel->oldCash->activeSelf());
  ASSERT_FALSE(panel->scrollView->activeSelf());
  // 301 resets never and has no count left: not listed, so its button stays hidden.
  EXPECT_FALSE(panel->items[3]->gameObject()->activeSelf());
  // The first tier was auto-selected once; a second click deselects it.
  ASSERT_NE(panel->selectItem, nullptr);
  EXPECT_EQ(panel->selectItem->id, 401);
  panel->items[0]->onClick.Invoke();
  EXPECT_EQ(After([&] { panel->OnCash(); }), WXCashPanel::kNoSelection);

  panel->items[0]->onClick.Invoke();  // 401, no count left today
  EXPECT_EQ(After([&] { panel->OnCash(); }), WXCashPanel::kNoSurplus);
  panel->items[1]->onClick.Invoke();  // 501: 5 yuan against 0.20
  EXPECT_EQ(panel->selectItem->id, 501);
  EXPECT_EQ(After([&] { panel->OnCash(); }), WXCashPanel::kNoBalance);
  Chips(2000000);
  EXPECT_EQ(After([&] { panel->OnCash(); }), WXCashPanel::kDailyCap);
  Cash(R"({"count":{"401":0,"501":1,"502":1},"cash_total_money":1,"cash_daily_count":9,"day_count":1})");
  panel->RefreshItems();
  panel->items[1]->onClick.Invoke();
  panel->items[1]->onClick.Invoke();  // deselect, reselect with the fresh surplus
  // The progress value (1000) covers a 5-yuan need, so the apply goes out.
  server.Enqueue("api/cash/apply",
                 {200, Envelope(0, R"({"cash":{"count":{"401":0,"501":0,"502":1},"cash_total_money":6,"cash_daily_count":10},"balance":{"chips":1950000}})")});
  panel->OnCash();
  EXPECT_TRUE(panel->loading);
  EXPECT_TRUE(panel->Block());
  ASSERT_TRUE(PumpUntil([&] { return !panel->loading; }));
  EXPECT_EQ(ToastText(), WXCashPanel::kSucceeded);
  EXPECT_EQ(LocalPlayer::GetChips(), 1950000);
  EXPECT_EQ(LocalPlayer::GetDailyCashCount(), 10);
  EXPECT_EQ(server.RequestsTo("api/cash/apply").at(0).Param("cash_id").value_or(""), "501");
}

TEST_F(WXCashPanelTest, OldLayoutProgressGateAndFailedApply) {
  Layout("A");
  Chips(20000000);  // 2000 yuan
  Cash(R"({"count":{"401":1,"501":3,"502":3,"301":2},"cash_total_money":0,"cash_daily_count":0,"day_count":1})");
  // A 2000-yuan tier needs more than the 1000 the progress bar ever holds.
  LocalPlayer::UpdateConfigData(JsonInterface::ToObject<ConfigBean>(
      R"({"cash":[{"id":401,"chips":3000,"money":0.3,"daily_reset":1},{"id":701,"chips":20000000,"money":2000,"daily_reset":1}]})"));
  Cash(R"({"count":{"401":1,"701":1},"cash_total_money":0,"cash_daily_count":0})");
  Open();
  panel->items[0]->onClick.Invoke();  // deselect 401
  panel->items[1]->onClick.Invoke();
  ASSERT_EQ(panel->selectItem->id, 701);
  EXPECT_TRUE(panel->proObj->activeSelf());
  EXPECT_EQ(panel->textPro->text(), "50%");
  EXPECT_EQ(After([&] { panel->OnCash(); }), WXCashPanel::kProgress);

  // Tier 401 skips the gate while nothing was ever withdrawn; a refused apply says so.
  panel->items[0]->onClick.Invoke();
  server.Enqueue("api/cash/apply", {200, Envelope(1005, "null")});
  panel->OnCash();
  ASSERT_TRUE(PumpUntil([&] { return !panel->loading; }));
  EXPECT_EQ(ToastText(), WXCashPanel::kFailed);
  EXPECT_EQ(LocalPlayer::GetChips(), 20000000);
}

TEST_F(WXCashPanelTest, GuideShowsFromThreeThousandVouchersBeforeAnyWithdrawal) {
  Layout("A");
  struct Case {
    int64_t chips;
    float total;
    bool shown;
  } cases[] = {{2999, 0, false}, {3000, 0, true}, {90000, 1, false}};
  for (const auto& c : cases) {
    Chips(c.chips);
    Cash(R"({"count":{"401":1},"cash_total_money":)" + std::to_string(c.total) + "}");
    panel->HideGuide();
    panel->ShowGuide();
    EXPECT_EQ(panel->guide->activeSelf(), c.shown) << c.chips << " vouchers, total " << c.total;
  }
}

// New layout: the row texts and the click checks, tier by tier.
TEST_F(WXCashPanelTest, NewLayoutRowsAndChecksAgree) {
  Layout("B");
  Chips(200000);
  // 401 used up; 501 still has one left (so 502 waits); 301 is capped (-1) for today.
  Cash(R"({"count":{"401":0,"501":1,"502":1,"301":-1},"cash_daily_count":0,"daily_ad_count":0,"day_count":1})");
  Open();
  ASSERT_FALSE(panel->oldCash->activeSelf());
  ASSERT_TRUE(panel->scrollView->activeSelf());
  ASSERT_EQ(panel->reuseItems.size(), 4u);
  EXPECT_EQ(RowText(0, "Title")->text(), "消耗<color=#FE1E68>3000</color>红包券");
  EXPECT_EQ(RowText(0, "Desc")->text(), "明日可再次提现");
  EXPECT_FALSE(panel->reuseItems[0]->transform()->Find("Cash")->gameObject()->activeSelf());
  EXPECT_TRUE(panel->reuseItems[0]->transform()->Find("TomDesc")->gameObject()->activeSelf());
  EXPECT_EQ(RowText(1, "Desc")->text(), "条件满足，立即提现");
  EXPECT_EQ(RowText(2, "Desc")->text(), WXCashPanel::kEarlierFirst);
  EXPECT_EQ(RowText(3, "Desc")->text(), "条件满足，立即提现");

  auto tiers = LocalPlayer::GetCashItems();
  auto tier = [&](int i) { return (*tiers)[i]; };
  EXPECT_EQ(After([&] { panel->OnCashClicked(tier(0)); }), WXCashPanel::kNoSurplus);
  EXPECT_EQ(After([&] { panel->OnCashClicked(tier(2)); }), WXCashPanel::kEarlierFirst);
  EXPECT_EQ(After([&] { panel->OnCashClicked(tier(1)); }), "观看2个广告后可提");
  EXPECT_EQ(After([&] { panel->OnCashClicked(tier(3)); }), WXCashPanel::kTierCap);
  Chips(20000);
  EXPECT_EQ(After([&] { panel->OnCashClicked(tier(1)); }), WXCashPanel::kNoBalance);
  Chips(200000);
  Cash(R"({"count":{"401":0,"501":1,"502":1,"301":-1},"cash_daily_count":10,"daily_ad_count":2,"day_count":1})");
  EXPECT_EQ(After([&] { panel->OnCashClicked(tier(1)); }), WXCashPanel::kDailyCap);
  EXPECT_TRUE(server.RequestsTo("api/cash/apply").empty());

  Cash(R"({"count":{"401":0,"501":1,"502":1,"301":-1},"cash_daily_count":1,"daily_ad_count":2,"day_count":1})");
  server.Enqueue("api/cash/apply",
                 {200, Envelope(0, R"({"cash":{"count":{"401":0,"501":0,"502":1,"301":-1},"cash_daily_count":2,"daily_ad_count":2,"day_count":1},"balance":{"chips":150000}})")});
  panel->OnCashClicked(tier(1));
  ASSERT_TRUE(PumpUntil([&] { return !panel->loading; }));
  EXPECT_EQ(ToastText(), WXCashPanel::kSucceeded);
  // 501 used up: 502's row now invites the withdrawal its button accepts.
  EXPECT_EQ(RowText(2, "Desc")->text(), "条件满足，立即提现");
  EXPECT_EQ(RowText(1, "Desc")->text(), "明日可再次提现");
}

// Only tiers from 502 up wait for the one below them, in the row text and the click alike.
TEST_F(WXCashPanelTest, EarlierTierRuleStartsAt502) {
  EXPECT_FALSE(WXCashPanel::NeedsEarlierTier(401));
  EXPECT_FALSE(WXCashPanel::NeedsEarlierTier(500));
  EXPECT_FALSE(WXCashPanel::NeedsEarlierTier(501));
  EXPECT_TRUE(WXCashPanel::NeedsEarlierTier(502));
  Layout("B");
  Chips(200000);
  // 401 has counts left below 400's chain; 500 would look at 499..., still no wait for them.
  LocalPlayer::UpdateConfigData(JsonInterface::ToObject<ConfigBean>(
      R"({"cash":[{"id":400,"chips":1000,"money":0.1,"daily_reset":1},{"id":401,"chips":1000,"money":0.1,"daily_reset":1}]})"));
  Cash(R"({"count":{"400":1,"401":1},"cash_daily_count":0})");
  Open();
  EXPECT_EQ(RowText(1, "Desc")->text(), "条件满足，立即提现");
  server.Enqueue("api/cash/apply", {200, Envelope(0, R"({"cash":{"count":{"400":1,"401":0}},"balance":{"chips":190000}})")});
  panel->OnCashClicked((*LocalPlayer::GetCashItems())[1]);
  ASSERT_TRUE(PumpUntil([&] { return !panel->loading; }));
  EXPECT_EQ(ToastText(), WXCashPanel::kSucceeded);
}

TEST_F(WXCashPanelTest, HistoryRowsShowEachState) {
  server.SetReply("api/cash/history",
                  {200, Envelope(0, R"({"cash_history":[
                     {"cash_id":401,"status":1,"money":0.3,"timestamp":1766000000},
                     {"cash_id":501,"status":3,"money":5,"timestamp":1766000000},
                     {"cash_id":502,"status":4,"money":10,"timestamp":1766000000}]})")});
  ui->ShowCashHistory();
  ASSERT_TRUE(PumpUntil([&] { return record->pool.size() == 3; }));
  std::vector<std::string> states;
  for (auto& row : record->pool) {
    states.push_back(row->transform()->Find("Status")->gameObject()->GetComponent<engine::Text>()->text());
  }
  EXPECT_EQ(states, (std::vector<std::string>{"提现中", "已到账", "失败"}));
  EXPECT_EQ(record->pool[1]->transform()->Find("Count")->gameObject()->GetComponent<engine::Text>()->text(), "5元");
  EXPECT_FLOAT_EQ(record->content->sizeDelta().y, 3 * CashRecord::kRowHeight);

  // An empty answer while showing says so; while hidden it only replaces the list.
  record->OnHistory(JsonInterface::ToObject<CashHistoryBean>(R"({"cash_history":[]})"));
  EXPECT_EQ(ToastText(), CashRecord::kEmpty);
  EXPECT_FALSE(record->pool[0]->activeSelf());
}

}  // namespace

namespace {

// Each how-to-earn button closes every panel first, then leads to its way of earning.
TEST_F(WXCashPanelTest, HowToEarnButtonsClearTheStackThenLeadOn) {
  auto* pro = rewardtest::FromLayout<CashPro>("CashPro", canvas);
  ASSERT_NE(pro, nullptr);
  ui->SetPanel("cashPro", pro);
  int score = 0, bubble = 0;
  CashPro::onScoreClicked = [&] { ++score; };
  CashPro::onBubbleClick = [&] { ++bubble; };
  std::vector<std::string> requested;
  ui->onPanelRequested.AddListener([&](const std::string& field, const std::any&) { requested.push_back(field); });
  struct Case {
    const char* button;
    const char* opens;  // nullptr: a HUD hook instead of a panel
  } cases[] = {{"Auto", "autoCutPanel"}, {"Redeem", "collectionPanel"}, {"Score", nullptr}, {"Bubble", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Layout("A");
    ui->ShowWXCash();
    ui->ShowCashPro();
    StepFor(0.5);
    ASSERT_EQ(ui->mPages.size(), 2u);
    requested.clear();
    pro->transform()->Find(c.button)->gameObject()->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_TRUE(ui->mPages.empty());
    if (c.opens) EXPECT_EQ(requested, std::vector<std::string>{c.opens});
    else EXPECT_TRUE(requested.empty());
  }
  EXPECT_EQ(score, 1);
  EXPECT_EQ(bubble, 1);
  CashPro::onScoreClicked = nullptr;
  CashPro::onBubbleClick = nullptr;
}

}  // namespace
