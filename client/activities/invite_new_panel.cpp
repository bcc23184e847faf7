/*
 * Runs the invitation main page: buttons lead to the other pages, the balance and counts are drawn
 * from a fetch, and a looping tween rewrites the ticker line. Awake finds the controller and the
 * ticker text, which the later calls rely on. Each OnEnable fetches again, and OnFetchInfo draws
 * the answer. Delayed work holds an engine Ref to the panel and tests it before use, because the
 * panel may be gone by then.
 */
#include "client/activities/invite_new_panel.h"

#include "client/activities/invite_page.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_utils.h"
#include "client/util/time_utils.h"
#include "engine/core/random.h"
#include "engine/storage/key_value_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/rect_transform.h"

namespace Com::Invite {

namespace {
constexpr int kAmounts[] = {5, 10, 20, 30, 50, 100};
}

InviteController* InviteNewPanel::controller() const { return controller_.Get(); }

void InviteNewPanel::Awake() {
  engine::GameObject* go = gameObject();
  // The controller is looked up on the parent, so the page must already sit under it when Awake
  // runs.
  controller_ = engine::Ref<InviteController>(page::ControllerOf(go));
  tickerText = engine::Ref<engine::Text>(page::Get<engine::Text>(go, "Content/top/img_mbg/text_mtips"));
  page::Click(go, "Content/bottom/bg/btn_invite", [] { UIManager::Instance()->ShowInviteShare(); });
  page::Click(go, "Content/mid/btn_redeem", [] { UIManager::Instance()->ShowInviteRedeem(); });
  page::Click(go, "Content/mid/btn_history", [] { UIManager::Instance()->ShowInviteRHistory(false); });
  page::Click(go, "Content/top/btn_back", [] { UIManager::Back(true); });
  page::Click(go, "Content/top/btn_help", [] { UIManager::Instance()->ShowInviteHelp(); });
  page::Click(go, "Content/mid/invite_success", [] { UIManager::Instance()->ShowInviteRecord(true); });
  page::Click(go, "Content/mid/invite_ing", [] { UIManager::Instance()->ShowInviteRecord(false); });
}

void InviteNewPanel::OnEnable() {
  if (InviteController* c = controller()) {
    c->UpdateConfig();
    engine::Ref<InviteNewPanel> self(this);
    c->FetchInviteInfo([self](std::shared_ptr<InviteInfoBean> info) {
      if (self) self->OnFetchInfo(std::move(info));
    });
  }
  // A sequence still running from an earlier activation is kept; starting another would have two
  // of them writing the same text.
  if (ticker_.IsActive()) return;
  engine::Ref<InviteNewPanel> self(this);
  // The callback comes before the interval, so a line appears at the start of each loop and then
  // stays for 60 seconds. Unscaled time keeps it going when the game's time scale is 0.
  ticker_ = engine::Tweens::Sequence()
                .AppendCallback([self] {
                  if (self && self->tickerText) self->tickerText->SetText(TickerText(TimeUtils::GetTimeStamp()));
                })
                .AppendInterval(kTickerSeconds)
                .SetLoops(-1)
                .SetUpdate(engine::TimeKind::Unscaled)
                .SetTarget(gameObject()->transform());
}

void InviteNewPanel::OnShow(const std::any&) {
  engine::Ref<InviteNewPanel> self(this);
  UIUtils::DelayAction(
      [self] {
        // The page may have been closed or hidden during the 0.3 seconds. The key is then not yet
        // stored, so the next showing tries again.
        if (!self || !self->gameObject()->activeInHierarchy()) return;
        engine::KeyValueStore& store = engine::KeyValueStore::Instance();
        if (store.HasKey(kFirstEnterKey)) return;
        store.SetInt(kFirstEnterKey, 1);
        UIManager::Instance()->ShowInviteHelp();
      },
      0.3f);
}

void InviteNewPanel::OnFetchInfo(std::shared_ptr<InviteInfoBean> info) {
  engine::GameObject* go = gameObject();
  // A missing answer or record draws as 0. With 1.5 yuan the texts read 15,000 vouchers and
  // 约1.500元.
  const float cash = info && info->custom_invite ? info->custom_invite->invite_cash : 0.0f;
  page::SetText(go, "Content/mid/text_tcj", page::Vouchers(cash));
  page::SetText(go, "Content/mid/text_rmb", page::AboutYuan(cash));
  auto* voucherText = page::Get<engine::Text>(go, "Content/mid/text_tcj");
  if (engine::GameObject* yuan = page::Find(go, "Content/mid/text_rmb"); yuan && voucherText) {
    // The yuan text follows the voucher text with a gap of 20, so the voucher text must be set
    // before its width is read. At x 100 and width 150, the yuan text goes to 270.
    const float x = voucherText->transform()->localPosition().x + voucherText->preferredWidth() + 20.0f;
    yuan->transform()->SetLocalPosition(glm::vec3(x, 117.2f, 0.0f));
  }
  // The counts come from the controller's two lists, not from `info`, and read 0 without a
  // controller.
  InviteController* c = controller();
  page::SetText(go, "Content/mid/invite_success/text_count", std::to_string(c ? c->invite_success.size() : 0));
  page::SetText(go, "Content/mid/invite_ing/text_count", std::to_string(c ? c->invite_ing.size() : 0));
}

std::string InviteNewPanel::TickerText(int64_t now) {
  // The shown time lies between 300 seconds and one day before `now`.
  const int64_t back = engine::Random::Range(300, 86400);
  const int amount = kAmounts[engine::Random::Range(0, static_cast<int>(std::size(kAmounts)))];
  return FormatUtils::Format("{0}玩家{1}提成金提现 <color=#FFF700FF>{2}元</color>",
                             TimeUtils::GetTimestampFormat(now - back, "MM-dd HH:mm:ss"),
                             InviteController::GetOneUserName(), amount);
}

}  // namespace Com::Invite
