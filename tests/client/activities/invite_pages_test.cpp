// The invitation pages as the game scene builds them from their layouts, against a scripted
// game server: the record split into counted and pending invitees, the withdrawal checks in
// order, claims that fail letting their page go, the large task's single claim, the share
// page's QR code and link, and the histories' rows.
#include <gtest/gtest.h>

// ZXing looks at this macro in its headers, so it has to stand before the include below. With it
// the result's text() is a UTF-8 std::string, which Decode can hand back as it is.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <string>

#include "client/activities/invite_controller.h"
#include "client/activities/invite_layouts.h"
#include "client/activities/invite_new_panel.h"
#include "client/activities/invite_pages.h"
#include "client/activities/invite_panel.h"
#include "client/activities/invite_r_history_panel.h"
#include "client/activities/invite_record_panel.h"
#include "client/activities/invite_redeem_panel.h"
#include "client/activities/invite_share_panel.h"
#include "client/activities/ui_tool.h"
#include "client/net/wire/json_interface.h"
#include "client/player/local_player.h"
#include "client/ui/client_layouts.h"
#include "engine/platform/native_bridge.h"
#include "engine/platform/native_part.h"
#include "engine/storage/key_value_store.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/table_view.h"
#include "tests/client/ads/ads_fixture.h"

namespace {

using namespace Com::Invite;
using nettest::Envelope;

// These numbers work together with kInfo. A balance of 0.6 covers tier 1 at 0.5 but not tier 2 at
// 30, and the server's count of seven passes both the large target of 5 and the second small
// target of 6. Changing one of them moves expectations in several tests.
constexpr const char* kConfig = R"({"custom_invite":{"redeem":{"1":0.5,"2":30},
  "large_task":{"target":5,"reward":50},
  "small_task":{"1":{"target":1,"reward":1},"2":{"target":6,"reward":5}},"cash_rate":0.1}})";

// Seven counted invitees by the server's count, three listed: one counted, one pending, one
// who opened the link without registering.
constexpr const char* kInfo = R"({"custom_invite":{
  "invites":[{"user_id":"11","nickname":"<b>阿明</b>","active":1,"assist":4,"reward_money":0.25,
              "daily_reward_money":0.05,"created_at":"2026-01-01 00:00:00","headimgurl":""},
             {"user_id":"12","nickname":"小红","active":0,"progress":1,"target":3,"created_at":"2026-01-02 00:00:00"}],
  "invites_not_register":[{"user_id":"13","nickname":"路人"}],
  "invite_url":"http://127.0.0.1:9/invite/7","invite_cash":0.6,"invite_cash_today":0.05,"invite_success":7,
  "task_claim_large":0,"redeem_chance":{"1":1,"2":0},"task_claim_small":{"1":1}}})";

// The view reads four bytes a pixel and ignores the fourth, so transparency plays no part. It only
// points into the picture, which must stay alive during the call. Without a readable code the
// result is an empty string, and the comparison with the invite address then fails.
std::string Decode(const engine::Picture& p) {
  const ZXing::ImageView view(p.rgba.data(), p.width, p.height, ZXing::ImageFormat::RGBX);
  const auto result = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
  return result.isValid() ? result.text() : std::string();
}

// Each test starts with the layouts built and the record of kInfo already loaded, so the info
// replies a test queues itself answer later fetches. Cases are then set up by altering the held
// record in place or by queueing the next reply.
class InvitePagesTest : public adstest::AdsFixture {
 protected:
  // The config and the info reply must both be ready before the layouts are built, because the
  // fetch that fills the controller's record goes out without a further call from here. A fatal
  // assertion in SetUp makes GoogleTest skip the test body, so the tests use controller without
  // checking it again.
  void SetUp() override {
    AdsFixture::SetUp();
    LocalPlayer::UpdateConfigData(JsonInterface::ToObject<ConfigBean>(kConfig));
    ClientLayouts::RegisterAll();
    server.Enqueue("api/custom_invite/info", {200, Envelope(0, kInfo)});
    InviteLayouts::Build(canvas, ui);
    controller = InviteController::Instance();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return controller->data != nullptr; }));
    controller->UpdateConfig();
  }

  // Looked up anew at each call, since an accepted reply puts another object into
  // controller->data. What it returns is the shared record itself: a value written through it is
  // what the pages read next.
  std::shared_ptr<CustomInviteBean> record() const { return controller->data->custom_invite; }

  // Steps half a second after the show call so that the page has settled, then returns whatever
  // lies on top. The result is null when the top panel is of another type, for example when a
  // second panel has opened over the page.
  template <class P>
  P* Open(const std::function<void()>& show) {
    show();
    StepFor(0.5);
    return dynamic_cast<P*>(ui->Top());
  }

  // A missing object or one without a Text gives a marker holding the path, so a failed comparison
  // names the path that was not found instead of crashing on a null pointer.
  static std::string TextAt(engine::GameObject* from, const std::string& path) {
    engine::Transform* t = from->transform()->Find(path);
    auto* text = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
    return text ? text->text() : "<missing " + path + ">";
  }
  // Reads the object's own switch, not that of its parents, so a child of a hidden parent can
  // still count as active. A path that is not found counts as inactive.
  static bool ActiveAt(engine::GameObject* from, const std::string& path) {
    engine::Transform* t = from->transform()->Find(path);
    return t != nullptr && t->gameObject()->activeSelf();
  }

  InviteController* controller = nullptr;
};

// The split follows the active flag: 11 has 1 and is counted, 12 has 0 and is pending. Those who
// never registered come after the registered pending ones and carry not_register, which the list
// page uses for their status. The lists hold only who was sent, so one counted invitee stands
// beside a server count of seven.
TEST_F(InvitePagesTest, TheRecordSplitsIntoCountedAndPendingInvitees) {
  ASSERT_EQ(controller->invite_success.size(), 1u);
  EXPECT_EQ(controller->invite_success[0]->user_id, "11");
  ASSERT_EQ(controller->invite_ing.size(), 2u);
  EXPECT_EQ(controller->invite_ing[0]->user_id, "12");
  EXPECT_FALSE(controller->invite_ing[0]->not_register);
  EXPECT_EQ(controller->invite_ing[1]->user_id, "13");
  EXPECT_TRUE(controller->invite_ing[1]->not_register);
  EXPECT_EQ(controller->GetInviteUrl(), "http://127.0.0.1:9/invite/7");
  EXPECT_EQ(std::get<1>(controller->GetLargeTaskProcess()), 5);
  EXPECT_EQ(controller->GetFriendsNameByID("12")->nickname, "小红");
  EXPECT_EQ(controller->GetFriendsNameByID("13"), nullptr);  // only the registered ones
}

// SetUp has already loaded a record, yet that one is not enough: the prompt waits for the answer
// to its own fetch. The refusal with 1002 therefore has to leave the screen empty.
TEST_F(InvitePagesTest, TheLoginPromptOpensWithAFreshRecordAndNotWithoutOne) {
  server.Enqueue("api/custom_invite/info", {200, Envelope(1002)});
  InviteController::TryShowInviteTips();
  ASSERT_TRUE(WaitSent("api/custom_invite/info", 2));
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), nullptr) << "no answer, no prompt";
  const auto before = controller->data;
  server.Enqueue("api/custom_invite/info", {200, Envelope(0, kInfo)});
  InviteController::TryShowInviteTips();
  // A check for a non-null record would pass at once with the one from SetUp. Waiting for a
  // different object shows that the new answer has arrived.
  ASSERT_TRUE(PumpUntil([&] { return controller->data != before; }));
  StepFor(0.5);
  EXPECT_NE(dynamic_cast<InviteTipsPanel*>(ui->Top()), nullptr);
}

TEST_F(InvitePagesTest, TheMainPageShowsTheBalanceAndOpensTheRulesOnlyOnTheFirstVisit) {
  server.Enqueue("api/custom_invite/info", {200, Envelope(0, kInfo)});
  ui->ShowInvite();
  // Taken by name and not from the top, because on the first visit the rules open over this page.
  auto* page = dynamic_cast<InviteNewPanel*>(ui->GetPanel("inviteNewPanel"));
  ASSERT_NE(page, nullptr);
  // Money is shown at 10,000 to the yuan, so the 0.6 of invite_cash reads 6,000. The two counts
  // further down are the lengths of the split lists, 1 and 2, and not the server's seven.
  ASSERT_TRUE(PumpUntil([&] { return TextAt(page->gameObject(), "Content/mid/text_tcj") == "6,000"; }));
  EXPECT_EQ(TextAt(page->gameObject(), "Content/mid/text_rmb"), "约0.600元");
  EXPECT_EQ(TextAt(page->gameObject(), "Content/mid/invite_success/text_count"), "1");
  EXPECT_EQ(TextAt(page->gameObject(), "Content/mid/invite_ing/text_count"), "2");
  EXPECT_NE(TextAt(page->gameObject(), "Content/top/img_mbg/text_mtips").find("提成金提现"), std::string::npos);
  StepFor(0.5);
  EXPECT_NE(dynamic_cast<InviteHelpPanel*>(ui->Top()), nullptr) << "the rules open by themselves the first time";
  EXPECT_EQ(engine::KeyValueStore::Instance().GetInt(InviteNewPanel::kFirstEnterKey), 1);
  ui->Clear();
  StepFor(0.5);
  // The stored first-visit key is now 1. Open already steps half a second, and the further half
  // second gives the rules time to appear if they were still going to.
  Open<InviteNewPanel>([&] { ui->ShowInvite(); });
  StepFor(0.5);
  EXPECT_NE(dynamic_cast<InviteNewPanel*>(ui->Top()), nullptr) << "and only then";
}

// Three refusals in the order of the checks: no tier chosen, no chance left, too little
// commission. Each case satisfies the checks that come before the one it tests, so the toast tells
// which check refused.
TEST_F(InvitePagesTest, WithdrawalChecksGoInOrderAndSendNothingWhenRefused) {
  auto* page = Open<InviteRedeemPanel>([&] { ui->ShowInviteRedeem(); });
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->selected, 1) << "the first redraw selects the first tier";
  EXPECT_TRUE(ActiveAt(page->gameObject(), "Bg/mid/Items/item_2"));
  EXPECT_FALSE(ActiveAt(page->gameObject(), "Bg/mid/Items/item_3")) << "two tiers configured";
  EXPECT_EQ(TextAt(page->gameObject(), "Bg/mid/Items/item_2/text_amount"), "30元");
  page->OnSlot(1);  // clicking the selected tier clears the selection
  // The balance is still 0.6 and tier 1 has one chance, so only the cleared selection can cause
  // this refusal.
  page->Redeem();
  EXPECT_EQ(ToastText(), InviteRedeemPanel::kChooseTier);
  // Tier 2 has no chance left today, however much commission there is.
  record()->invite_cash = 100;
  page->OnSlot(2);
  page->Redeem();
  EXPECT_EQ(ToastText(), InviteRedeemPanel::kNoChance);
  // Tier 1 has a chance left and asks 0.5, so 0.3 fails on the amount alone. Tier 2 was selected
  // before, which makes the next click a selection and not a second click that clears it.
  record()->invite_cash = 0.3f;
  page->OnSlot(1);
  page->Redeem();
  EXPECT_EQ(ToastText(), InviteRedeemPanel::kTooLittle);
  // Gives a request sent by mistake time to reach the server before its list is checked for being
  // empty.
  StepFor(0.5);
  EXPECT_TRUE(server.RequestsTo("api/custom_invite/redeem").empty());
  EXPECT_FALSE(page->loading);
}

// No tier is clicked here: the withdrawal relies on the first redraw selecting tier 1, which the
// balance of 0.6 and its one chance allow. The selection outlives the refusal, so the second
// attempt goes out without choosing again.
TEST_F(InvitePagesTest, AFailedWithdrawalLetsThePageGoAndAnAcceptedOneConfirmsTheAmount) {
  auto* page = Open<InviteRedeemPanel>([&] { ui->ShowInviteRedeem(); });
  ASSERT_NE(page, nullptr);
  server.Enqueue("api/custom_invite/redeem", {200, Envelope(1201)});
  page->Redeem();
  // Both are checked before time moves on: Redeem raises the flag itself, not the reply, so the
  // page is blocked from the moment the request leaves.
  EXPECT_TRUE(page->loading);
  EXPECT_TRUE(page->Block());
  ASSERT_TRUE(PumpUntil([&] { return !page->loading; })) << "a refused claim must not leave the page blocked";
  StepFor(0.5);
  EXPECT_EQ(ui->Top(), page) << "no confirmation for a refused withdrawal";
  ASSERT_EQ(server.RequestsTo("api/custom_invite/redeem").size(), 1u);
  // The parameter is the tier's key in the config, not its amount.
  EXPECT_EQ(server.RequestsTo("api/custom_invite/redeem")[0].Param("order").value_or(""), "1");

  server.Enqueue("api/custom_invite/redeem", {200, Envelope(0, kInfo)});
  page->Redeem();
  ASSERT_TRUE(PumpUntil([&] { return !page->loading; }));
  StepFor(0.5);
  auto* done = dynamic_cast<InviteRSuccessPanel*>(ui->Top());
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(TextAt(done->gameObject(), "Bg/text_amount"), "成功提现0.5元");
}

TEST_F(InvitePagesTest, TheLargeTaskClaimsOnceWhileItsClaimIsOutAndItsClampLeavesTheSharedCount) {
  // This page sits beneath the controller's own object and starts switched off, so the search must
  // include inactive children. Switching it on sends the fetch that the reply queued below
  // answers.
  InvitePanel* page = controller->gameObject()->GetComponentInChildren<InvitePanel>(true);
  ASSERT_NE(page, nullptr);
  server.Enqueue("api/custom_invite/info", {200, Envelope(0, kInfo)});
  page->gameObject()->SetActive(true);
  StepFor(0.5);
  engine::GameObject* large = page->gameObject()->transform()->Find("top/large_task")->gameObject();
  // Seven invitees against a target of 5 are cut to 5 for the text and the bar, which is then at
  // its full width. The cut must not be written back, because the small tasks read the same
  // record.
  EXPECT_EQ(TextAt(large, "text_invite_process"), "5/5");
  EXPECT_FLOAT_EQ(large->transform()->Find("image_bar")->gameObject()->GetComponent<engine::RectTransform>()->sizeDelta().x,
                  InvitePanel::kBarWidth);
  EXPECT_TRUE(ActiveAt(large, "btn_redeem_now"));
  EXPECT_FALSE(ActiveAt(large, "btn_invite_now"));
  EXPECT_EQ(record()->invite_success, 7) << "the shared record keeps the server's count";

  server.Enqueue("api/custom_invite/large_task_claim", {200, Envelope(1013)});
  page->ClaimLarge();
  page->ClaimLarge();  // a second tap while the first claim is out
  // Two taps came before any reply could be handled. The flag turns the second one away, which the
  // single request counted below confirms.
  EXPECT_TRUE(page->largeLoading);
  ASSERT_TRUE(PumpUntil([&] { return !page->largeLoading; }));
  StepFor(0.5);
  EXPECT_EQ(server.RequestsTo("api/custom_invite/large_task_claim").size(), 1u);

  // The small task of six reads the seven of the record, not the large task's five.
  server.Enqueue("api/custom_invite/small_task_claim", {200, Envelope(0, kInfo)});
  page->ClaimSmall("2");
  EXPECT_TRUE(page->loading);
  ASSERT_TRUE(PumpUntil([&] { return !page->loading; }));
  ASSERT_EQ(server.RequestsTo("api/custom_invite/small_task_claim").size(), 1u);
  EXPECT_EQ(server.RequestsTo("api/custom_invite/small_task_claim")[0].Param("order").value_or(""), "2");
  // The claimed first task shows as claimed; one short of its target the second is refused.
  engine::GameObject* first = page->gameObject()->transform()->Find("bottom/list_yqtx/Item_1")->gameObject();
  EXPECT_FALSE(ActiveAt(first, "btn_redeem"));
  EXPECT_TRUE(ActiveAt(first, "btn_no"));
  EXPECT_EQ(TextAt(first, "text_title"), "拥有赚友1人");
  EXPECT_EQ(TextAt(first, "text_amount"), "1.0元");
  // The claim's reply brought a new record, so it is fetched again here. Five is one short of the
  // target of 6, and the refusal comes before loading is raised, so nothing has to release the
  // page.
  record()->invite_success = 5;
  page->ClaimSmall("2");
  EXPECT_EQ(ToastText(), InvitePanel::kNotDue);
  EXPECT_FALSE(page->loading);
}

TEST_F(InvitePagesTest, TheSharePageShowsTheAddressAsAQrCodeAndCopiesIt) {
  auto* page = Open<InviteSharePanel>([&] { ui->ShowInviteShare(); });
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mode, 0);
  EXPECT_EQ(TextAt(page->gameObject(), "Content/btn_share/Text"), "分享好友");
  auto* qr = page->gameObject()->transform()->Find("Content/share_img/qrcode")->gameObject()->GetComponent<engine::Image>();
  // Scans the pixels the sprite really shows, so a code that is cropped, blurred or built from
  // another address fails here. The composed share image is scanned below for the same reason.
  EXPECT_EQ(Decode(UITool::CopySprie2Texture(qr->sprite())), controller->GetInviteUrl());
  const engine::Picture share = page->ComposeShareImage();
  EXPECT_EQ(share.width, 1080);
  EXPECT_EQ(Decode(share), controller->GetInviteUrl());
  page->SelectMode(2);
  EXPECT_TRUE(ActiveAt(page->gameObject(), "Content/share_qrcode"));
  EXPECT_FALSE(ActiveAt(page->gameObject(), "Content/share_img"));
  EXPECT_EQ(TextAt(page->gameObject(), "Content/btn_share/Text"), "保存二维码");
  page->SelectMode(3);
  EXPECT_EQ(TextAt(page->gameObject(), "Content/share_url/text_url"), controller->GetInviteUrl());
  // What Share does depends on the mode: in mode 3, the link, it puts the address on the clipboard
  // and says so.
  page->Share();
  EXPECT_EQ(ToastText(), InviteSharePanel::kCopied);
  EXPECT_EQ(engine::NativeBridge::Part().Clipboard(), controller->GetInviteUrl());
}

// Both histories are set directly, with no server involved. Of the three commission entries the
// task one is dropped, leaving two rows; guest 11 is found in the record by id, while 99 is not
// and gets the anonymous name.
TEST_F(InvitePagesTest, TheHistoriesListVideoCommissionOnlyAndEscapeNames) {
  controller->cashHistory = JsonInterface::ToObject<InviteCHistoryBean>(R"({"custom_invite_cash_history":[
    {"type":"ad","guest":"11","amount":0.02,"created_at":"2026-01-01 00:00:00"},
    {"type":"task","guest":"11","amount":1,"created_at":"2026-01-01 00:00:00"},
    {"type":"ad","guest":"99","amount":-0.01,"created_at":"2026-01-01 00:00:00"}]})");
  controller->redeemHistory = JsonInterface::ToObject<InviteRHistoryBean>(R"({"custom_invite_redeem_history":[
    {"cash_id":1,"status":3,"money":0.5,"created_at":"2026-01-01 00:00:00"},
    {"cash_id":2,"status":4,"money":30,"created_at":"2026-01-02 00:00:00"}]})");
  auto* page = Open<InviteRHistoryPanel>([&] { ui->ShowInviteRHistory(false); });
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->isRedeem);
  EXPECT_EQ(page->payList.count(), 2);
  // The table makes its cells while the scene runs, so CellAt needs this step first.
  StepFor(0.1);
  engine::GameObject* row0 = page->payList.table()->CellAt(0)->gameObject();
  engine::GameObject* row1 = page->payList.table()->CellAt(1)->gameObject();
  EXPECT_EQ(TextAt(row0, "text_name"), engine::RichText::Escape("<b>阿明</b>"));
  EXPECT_EQ(TextAt(row0, "today/text_amount"), "+200");
  EXPECT_EQ(TextAt(row1, "text_name"), InviteRHistoryPanel::kAnonymous);
  // The entry holds -0.01, and the row shows its size with a plus sign: 0.01 at 10,000 to the yuan
  // is 100.
  EXPECT_EQ(TextAt(row1, "today/text_amount"), "+100");
  // Comes from invite_cash_today, 0.05 or 500, and not from adding the rows, which would give 300.
  EXPECT_EQ(TextAt(page->gameObject(), "Bg/list_bg/pay_list/total/text_total"), "500") << "today's commission";
  page->SelectTab(true);
  StepFor(0.1);
  EXPECT_EQ(page->redeemList.count(), 2);
  EXPECT_EQ(TextAt(page->redeemList.table()->CellAt(1)->gameObject(), "text_desc"), "提现失败");
  EXPECT_EQ(TextAt(page->redeemList.table()->CellAt(1)->gameObject(), "amount/text_amount"), "-300000");
  EXPECT_EQ(TextAt(page->redeemList.table()->CellAt(0)->gameObject(), "text_name"), "0.5元-提现至微信");
  EXPECT_EQ(TextAt(page->gameObject(), "Bg/list_bg/redeem_list/total/text_total"), "累计提现:<color=#995800>30.5元</color>");
}

// Opens on the pending tab, where the registered invitee comes before the unregistered one, each
// with its own status. Both tabs fill the same list, so the cells are looked up again after the
// switch and a step.
TEST_F(InvitePagesTest, TheInviteeListsShowCountedAndPendingRows) {
  auto* page = Open<InviteRecordPanel>([&] { ui->ShowInviteRecord(false); });
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextAt(page->gameObject(), "Bg/list_bg/text_header"), "等待激活：<color=#FF4784>2人</color>");
  StepFor(0.1);
  EXPECT_EQ(TextAt(page->list.table()->CellAt(0)->gameObject(), "text_status"), "未提现");
  EXPECT_EQ(TextAt(page->list.table()->CellAt(1)->gameObject(), "text_status"), "未注册");
  page->SelectTab(true);
  StepFor(0.1);
  EXPECT_EQ(TextAt(page->gameObject(), "Bg/list_bg/text_header"), "有效好友：<color=#FF4784>1人</color>");
  engine::GameObject* row = page->list.table()->CellAt(0)->gameObject();
  EXPECT_EQ(TextAt(row, "text_times"), "贡献:4次");
  // The day's share of 0.05 and the total of 0.25 become 500 and 2,500 at 10,000 to the yuan.
  EXPECT_EQ(TextAt(row, "today/text_amount"), "500");
  EXPECT_EQ(TextAt(row, "total/text_amount"), "2,500");
  EXPECT_FALSE(ActiveAt(page->gameObject(), "Bg/list_bg/image_empty"));
}

}  // namespace
