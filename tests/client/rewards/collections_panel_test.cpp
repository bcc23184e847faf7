// The collections panel: its texts and fill for a range of progress values, which exchange keys
// it can send, when a withdrawal may go out, and the panel in the game scene: rows of two
// exchanges with their icons and buttons, the exchange's red packet, and refusals from the
// reference server.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/net/wire/json_interface.h"
#include "client/player/local_player.h"
#include "client/rewards/collections_panel.h"
#include "client/rewards/red_packet_panel.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/http/http_client.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/client/game/server_scene_fixture.h"

namespace {

TEST(CollectionsFormat, ExchangeKeysAreSentOnlyWhenTheyReadBackTheSame) {
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"1", 1},           {"12", 12},           {"2147483647", 2147483647}, {"", std::nullopt},
      {"0", std::nullopt}, {"-1", std::nullopt}, {"01", std::nullopt},        {"+1", std::nullopt},
      {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1.0", std::nullopt},     {"1e2", std::nullopt},
      {"0x1", std::nullopt}, {"abc", std::nullopt}, {"2147483648", std::nullopt}, {"99999999999", std::nullopt},
  };
  for (const auto& [key, order] : cases) EXPECT_EQ(CollectionsPanel::ParseOrder(key), order) << "\"" << key << "\"";
}

TEST(CollectionsFormat, AWithdrawalNeedsFullProgressAndThirtyFen) {
  struct Case {
    int32_t progress;
    const char* cash;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {100, "0.29", CollectionsPanel::kCashTooLow}, {99, "9.99", CollectionsPanel::kProgressNotFull},
      {0, "0.00", CollectionsPanel::kProgressNotFull}, {100, "0.30", std::nullopt},
      {100, "0.3", std::nullopt},                     {130, "12.50", std::nullopt},
      {100, "", CollectionsPanel::kCashTooLow},       {100, "abc", CollectionsPanel::kCashTooLow},
      {100, "nan", CollectionsPanel::kCashTooLow},    {100, "inf", CollectionsPanel::kCashTooLow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CollectionsPanel::CashRefusal(c.progress, c.cash), c.refusal) << c.progress << " " << c.cash;
  }
}

class CollectionsSceneTest : public ServerSceneTest {
 protected:
  void SetUp() override {
    ServerSceneTest::SetUp();
    if (HasFatalFailure()) return;
    SettleRequests();
    panel = dynamic_cast<CollectionsPanel*>(ui->GetPanel("collectionPanel"));
    ASSERT_NE(panel, nullptr);
  }

  // The exchanges the client draws, as the configuration would bring them.
  void Exchanges(const char* json) {
    auto parsed = JsonInterface::ToObject<ConfigBean>(std::string(R"({"redeem":)") + json + "}");
    ASSERT_TRUE(parsed && parsed->redeem) << json;
    ASSERT_NE(LocalPlayer::configBean(), nullptr);
    // Its pairs' keys are constant: the map is built anew, not assigned.
    LocalPlayer::configBean()->redeem.reset();
    LocalPlayer::configBean()->redeem.emplace(*parsed->redeem);
  }
  void Owned(const char* json) {
    auto redeem = JsonInterface::ToObject<RedeemBean>(json);
    ASSERT_NE(redeem, nullptr) << json;
    LocalPlayer::UpdateRedeemInfo(redeem);
  }
  // Opens the panel and lets the record it asks for land, so the records a test sets after
  // it stay; the test then draws.
  void Open() {
    ui->Clear();
    ui->ShowCollectionsPanel();
    SettleRequests(0.5);
    ASSERT_EQ(ui->Top(), panel);
  }

  engine::GameObject* Half(size_t row, const char* side) {
    if (row >= panel->list.size() || !panel->list[row]) return nullptr;
    engine::Transform* t = panel->list[row]->transform()->Find(side);
    return t ? t->gameObject() : nullptr;
  }
  static std::string TextOf(engine::GameObject* go, const char* path) {
    engine::Transform* t = go ? go->transform()->Find(path) : nullptr;
    auto* text = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
    return text ? text->text() : "<none>";
  }
  static engine::GameObject* ChildOf(engine::GameObject* go, const char* path) {
    engine::Transform* t = go ? go->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
  }
  static engine::Button* ButtonOf(engine::GameObject* half) {
    engine::GameObject* b = ChildOf(half, "Button");
    return b ? b->GetComponent<engine::Button>() : nullptr;
  }
  static std::string ToastText() {
    Toast* toast = Toast::Instance();
    return toast && toast->isShowing() && toast->text ? toast->text->text() : "";
  }

  CollectionsPanel* panel = nullptr;
};

TEST_F(CollectionsSceneTest, TheBalanceTextsAndTheFillFollowTheProgress) {
  Open();
  ASSERT_TRUE(panel->balance && panel->desc && panel->pro);
  struct Case {
    int32_t progress;
    const char* left;  // percent still missing
    float width;
  };
  const Case cases[] = {{0, "100", 0.0f},      {1, "99", 0.01f * 720 + 30}, {25, "75", 0.25f * 720 + 30},
                        {99, "1", 0.99f * 720 + 30}, {100, "0", 750.0f},       {150, "0", 750.0f},
                        {-5, "100", 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    Owned((R"({"cash":"1.25","redeem_progress":)" + std::to_string(c.progress) + R"(,"items":{}})").c_str());
    panel->Draw();
    EXPECT_EQ(panel->balance->text(), "<size=48>约</size><b>1.25</b><size=48>元</size>");
    EXPECT_EQ(panel->desc->text(), std::string("兑换红包可增加提现进度，还差") + c.left + "%可提现");
    EXPECT_NEAR(panel->pro->sizeDelta().x, c.width, 1e-3);
    EXPECT_EQ(panel->pro->sizeDelta().y, 24.0f);
  }
}

TEST_F(CollectionsSceneTest, ExchangesFillRowsOfTwoWithTheirIconsCountsAndButtons) {
  // Five drawn (the empty one is left out): three rows, the last with its right half hidden.
  Exchanges(R"({"1":{"items":{"1009":4},"progress":25},
                "2":{"items":{"1102":3,"1103":2},"progress":25},
                "3":{"items":{"1011":2,"1015":2,"1016":1},"progress":30},
                "6":{"items":{},"progress":10},
                "4":{"items":{"1005":3},"progress":20},
                "01":{"items":{"1009":1},"progress":40}})");
  Open();
  Owned(R"({"cash":"0.00","redeem_progress":0,
            "items":{"1009":4,"1102":3,"1103":1,"1011":2,"1015":2,"1005":5}})");
  panel->Draw();
  ASSERT_EQ(panel->list.size(), 3u);
  struct HalfCase {
    size_t row;
    const char* side;
    const char* icon1;
    const char* icon2;  // nullptr: hidden
    glm::vec2 icon1At;
    const char* progress;
    bool interactable;
  };
  const HalfCase halves[] = {
      {0, "left", "4/4", nullptr, {0, 106}, "进度+25%", true},
      {0, "right", "3/3", "1/2", {-80, 106}, "进度+25%", false},
      // Only two icons show; the third item, not owned, still holds the button back.
      {1, "left", "2/2", "2/2", {-80, 106}, "进度+30%", false},
      {1, "right", "5/3", nullptr, {0, 106}, "进度+20%", true},
      // Items enough, but a key the server could not find again.
      {2, "left", "4/1", nullptr, {0, 106}, "进度+40%", false},
  };
  for (const HalfCase& h : halves) {
    SCOPED_TRACE(std::to_string(h.row) + " " + h.side);
    engine::GameObject* half = Half(h.row, h.side);
    ASSERT_NE(half, nullptr);
    EXPECT_TRUE(half->activeInHierarchy());
    EXPECT_EQ(TextOf(half, "Icon1/Text"), h.icon1);
    EXPECT_EQ(ChildOf(half, "Icon1")->GetComponent<engine::RectTransform>()->anchoredPosition(), h.icon1At);
    engine::GameObject* icon2 = ChildOf(half, "Icon2");
    ASSERT_NE(icon2, nullptr);
    EXPECT_EQ(icon2->activeSelf(), h.icon2 != nullptr);
    if (h.icon2) {
      EXPECT_EQ(TextOf(half, "Icon2/Text"), h.icon2);
      EXPECT_EQ(icon2->GetComponent<engine::RectTransform>()->anchoredPosition(), glm::vec2(80, 106));
    }
    EXPECT_EQ(TextOf(half, "Text"), h.progress);
    ASSERT_NE(ButtonOf(half), nullptr);
    EXPECT_EQ(ButtonOf(half)->interactable(), h.interactable);
  }
  EXPECT_FALSE(Half(2, "right")->activeSelf());
  for (size_t row = 0; row < 3; ++row) {
    EXPECT_EQ(panel->list[row]->transform()->parent(), panel->content->transform()) << row;
  }

  // Fewer exchanges later: the rows made are kept and the spare ones hidden.
  engine::GameObject* first = panel->list[0].Get();
  Exchanges(R"({"1":{"items":{"1009":4},"progress":25}})");
  panel->Draw();
  ASSERT_EQ(panel->list.size(), 3u);
  EXPECT_EQ(panel->list[0].Get(), first);
  EXPECT_TRUE(panel->list[0]->activeSelf());
  EXPECT_FALSE(Half(0, "right")->activeSelf());
  EXPECT_FALSE(panel->list[1]->activeSelf());
  EXPECT_FALSE(panel->list[2]->activeSelf());
}

TEST_F(CollectionsSceneTest, AnExchangeTheServerRefusesLeavesItsPacketOpenAndTheRecordAsItWas) {
  Exchanges(R"({"1":{"items":{"1009":4},"progress":25}})");
  Open();
  // The client believes it holds the items; the server counted no cut at all.
  Owned(R"({"cash":"0.00","redeem_progress":0,"items":{"1009":6}})");
  panel->Draw();
  engine::Button* exchange = ButtonOf(Half(0, "left"));
  ASSERT_TRUE(exchange && exchange->interactable());

  // Spent meanwhile: the click is refused with a toast and no packet.
  Owned(R"({"cash":"0.00","redeem_progress":0,"items":{"1009":3}})");
  exchange->onClick.Invoke();
  EXPECT_EQ(ToastText(), CollectionsPanel::kNotEnough);
  EXPECT_EQ(ui->Top(), panel);

  Owned(R"({"cash":"0.00","redeem_progress":0,"items":{"1009":6}})");
  const auto believed = LocalPlayer::redeemBean();
  exchange->onClick.Invoke();
  StepFor(0.5);
  auto* packet = dynamic_cast<RedPacketPanel*>(ui->Top());
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(panel->order, "1");
  EXPECT_EQ(packet->packet.title, CollectionsPanel::kPacketTitle);
  EXPECT_EQ(packet->packet.adType, CollectionsPanel::kAdType);
  EXPECT_TRUE(packet->packet.ad);
  EXPECT_TRUE(packet->packet.pop);
  EXPECT_FALSE(packet->packet.big);
  EXPECT_EQ(packet->packet.chips, 0);

  // The video plays, the exchange goes out and the server refuses it.
  packet->Open();
  ASSERT_TRUE(StepUntil([&] { return packet->loading; }, 20)) << "the video closed and the claim began";
  ASSERT_TRUE(StepUntil([&] { return !packet->loading; }, 20));
  EXPECT_EQ(ui->Top(), packet) << "a refused exchange leaves the packet to try again";
  EXPECT_EQ(LocalPlayer::redeemBean(), believed);
  EXPECT_EQ(LocalPlayer::GetRedeemProgress(), 0);

  // Closing the packet lowers the title and goes back to the exchanges.
  packet->Close();
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), panel);
}

TEST_F(CollectionsSceneTest, TheWithdrawalGoesOutOnlyWhenDueAndBlocksThePanelUntilItsAnswer) {
  Exchanges(R"({"1":{"items":{"1009":4},"progress":25}})");
  Open();
  Owned(R"({"cash":"0.29","redeem_progress":100,"items":{}})");
  panel->OnCash();
  EXPECT_FALSE(panel->loading);
  EXPECT_EQ(ToastText(), CollectionsPanel::kCashTooLow);
  Owned(R"({"cash":"9.99","redeem_progress":99,"items":{}})");
  panel->OnCash();
  EXPECT_FALSE(panel->loading);
  EXPECT_EQ(ToastText(), CollectionsPanel::kProgressNotFull);

  // Due as the client sees it; the server knows a guest with no progress and refuses.
  Owned(R"({"cash":"0.30","redeem_progress":100,"items":{}})");
  const auto believed = LocalPlayer::redeemBean();
  panel->OnCash();
  EXPECT_TRUE(panel->loading);
  EXPECT_TRUE(panel->Block());
  UIManager::Back(true);
  EXPECT_EQ(ui->Top(), panel) << "back waits for the answer";
  ASSERT_TRUE(StepUntil([&] { return !panel->loading; }, 20));
  EXPECT_EQ(ToastText(), CollectionsPanel::kCashFailed);
  EXPECT_EQ(LocalPlayer::redeemBean(), believed);
  UIManager::Back(true);
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), nullptr);
}

TEST_F(CollectionsSceneTest, TheRulesSheetOpensOverThePanelWhereTheNativeAdLeavesRoom) {
  Open();
  EXPECT_EQ(panel->GetTitle(), "返利金");
  EXPECT_TRUE(panel->IsBackEnable());
  ASSERT_NE(panel->rule, nullptr);
  ASSERT_NE(panel->rule->aniRect, nullptr);
  EXPECT_EQ(panel->rule->aniRect->gameObject()->name(), "Content");
  panel->OnRule();
  StepFor(0.5);
  EXPECT_TRUE(panel->rule->gameObject()->activeSelf());
  EXPECT_EQ(panel->rule->GetAniRectTransform()->anchoredPosition().y,
            panel->native ? CollectionsPanel::kNativeLift : 0.0f);
  panel->CloseRule();
  StepFor(0.5);
  EXPECT_FALSE(panel->rule->gameObject()->activeSelf());
  EXPECT_FALSE(panel->native);
  EXPECT_EQ(ui->Top(), panel) << "the sheet is the panel's own, not on the stack";
}

}  // namespace
