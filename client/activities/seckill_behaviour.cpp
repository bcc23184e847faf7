/*
 * Shows one of three views and keeps its countdown current. Show picks the view from the host's
 * stored record and fetches a new one when that is missing or stale. Update then redraws the
 * visible view's time once a second, and those redraws also start the background fetches when a
 * round is spent. Clicks go out through `interface`, and the answers come back in callbacks that
 * hold a Ref to the behaviour and stop if it or its host is gone. The loading flags block a second
 * request and closing while an answer is awaited.
 */
#include "client/activities/seckill_behaviour.h"

#include <algorithm>
#include <cmath>

#include "client/activities/activity_nodes.h"
#include "client/util/format_utils.h"
#include "client/util/time_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace CustomSeckill {

namespace {

// Serves as the span when no earlier round is known, and as the least divisor in BarWidth, so a
// zero or negative span never reaches the division.
constexpr int64_t kMinSpan = 3600;
// A refetch that brings no usable record waits this long before the next, doubling up to the
// cap: a server that keeps answering with spent rounds is not asked once a second.
constexpr float kFirstBackoff = 2.0f;
// With the doubling, the waits run 2, 4, 8, 16, 32 and then 60 seconds for as long as the answers
// stay unusable.
constexpr float kMaxBackoff = 60.0f;

using activity_nodes::Find;
using activity_nodes::FindObject;

// A part that BindViews did not find is a null Ref and is skipped, here and in the overload below,
// so callers need no check of their own.
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

void SetActive(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

// A button's state and its label's outline go together.
void SetButton(engine::Button* button, bool on) {
  if (button == nullptr) return;
  button->SetInteractable(on);
  if (engine::Transform* label = button->transform()->Find("Text"))
    if (auto* outline = label->gameObject()->GetComponent<engine::Outline>()) outline->SetEnabled(on);
}

}  // namespace

// The bar grows as the time left shrinks. With 900 left of 3600 the share is 0.25, so the width is
// 0.75 * 480 + 60 = 420; it is 60 at the start and 540 at zero. More time left than the span is
// capped at the base width. Only that end is capped, so `left` should not be negative.
float SeckillBehaviour::BarWidth(int64_t left, int64_t span) {
  const double part = static_cast<double>(left) / static_cast<double>(std::max(span, kMinSpan));
  return static_cast<float>((1.0 - std::min(part, 1.0)) * kBarSpan + kBarBase);
}

// A type outside 1 to 3 yields 0 rather than an error.
float SeckillBehaviour::PacketYuan(int32_t type) {
  switch (type) {
    case 1: return 0.3f;
    case 2: return 1.0f;
    case 3: return 8.0f;
    default: return 0.0f;
  }
}

void SeckillBehaviour::OnCloned(const engine::CloneMap& map) {
  // A clone has to look up its own parts and add listeners that carry its own `this`. If the flag
  // stayed true, BindViews would return at once and do neither.
  wired_ = false;
}

// The host calls this on waking and again on each show, so it must do its work once: a second pass
// would add the listeners again and one click would run its handler twice. Parts that are not
// found stay null, which is why the code using them checks first.
void SeckillBehaviour::BindViews(engine::GameObject* root) {
  if (wired_) return;
  wired_ = true;
  register_ = FindObject(root, "register");
  seckill = FindObject(root, "seckill");
  result = FindObject(root, "result");
  registerTime = Find<engine::Text>(root, "register/time");
  registerCount = Find<engine::Text>(root, "register/count");
  registerBtn = Find<engine::Button>(root, "register/btn");
  registerClose = Find<engine::Button>(root, "register/close");
  registerProObj = FindObject(root, "register/pro");
  registerPro = Find<engine::RectTransform>(root, "register/pro/bar");
  seckillTime = Find<engine::Text>(root, "seckill/time");
  continueTime = Find<engine::Text>(root, "seckill/continue");
  seckillProObj = FindObject(root, "seckill/pro");
  seckillPro = Find<engine::RectTransform>(root, "seckill/pro/bar");
  seckillStarted = FindObject(root, "seckill/started");
  seckillClose = Find<engine::Button>(root, "seckill/close");
  seckillSign = Find<engine::Button>(root, "seckill/sign");
  SeckillItem* items[] = {&item1, &item2, &item3};
  for (int t = 1; t <= 3; ++t) {
    const std::string base = "seckill/item" + std::to_string(t) + "/";
    items[t - 1]->desc = Find<engine::Text>(root, base + "Desc");
    items[t - 1]->title = Find<engine::RectTransform>(root, base + "Title");
    items[t - 1]->button = Find<engine::Button>(root, base + "Button");
    // `t` is captured by value, so each button keeps its own packet type after the loop has moved
    // on.
    if (items[t - 1]->button) items[t - 1]->button->onClick.AddListener([this, t] { OnGrab(t); });
  }
  resultTitleFailed = FindObject(root, "result/title_failed");
  resultTitleSuccess = FindObject(root, "result/title_success");
  resultSuccess = FindObject(root, "result/success");
  resultFailed = FindObject(root, "result/failed");
  resultGetted = Find<engine::Text>(root, "result/getted");
  resultDesc = Find<engine::Text>(root, "result/desc");
  resultTime = Find<engine::Text>(root, "result/time");
  resultOk = Find<engine::Button>(root, "result/ok");
  if (registerBtn) registerBtn->onClick.AddListener(this, &SeckillBehaviour::OnRegisterClicked);
  if (registerClose) registerClose->onClick.AddListener(this, &SeckillBehaviour::OnRegisterClose);
  if (seckillClose) seckillClose->onClick.AddListener(this, &SeckillBehaviour::OnSeckillClose);
  if (seckillSign) seckillSign->onClick.AddListener(this, &SeckillBehaviour::OnSignGo);
  if (resultOk) resultOk->onClick.AddListener(this, &SeckillBehaviour::OnResultOk);
}

// Whatever is not 1 or 2 falls to item3, so callers must keep to 1, 2 and 3, as the loop in
// RefreshItems does.
SeckillItem& SeckillBehaviour::Item(int32_t type) { return type == 1 ? item1 : type == 2 ? item2 : item3; }

// Views pop on unscaled time: the panel holds the game still.
void SeckillBehaviour::PopIn(engine::GameObject* view, bool ani) {
  // A view that is already active is left as it is, so calling Show again does not replay the
  // animation.
  if (view == nullptr || view->activeSelf()) return;
  view->SetActive(true);
  engine::Transform* t = view->transform();
  // A tween still running on this transform would fight over the scale with what is set below.
  engine::Tweens::Kill(t);
  if (!ani) {
    // An animated PopOut leaves the scale at zero, so it has to be restored even when nothing is
    // animated.
    t->SetLocalScale(glm::vec3(1.0f));
    return;
  }
  t->SetLocalScale(glm::vec3(0.0f, 0.0f, 1.0f));
  engine::Tweens::Scale(t, 1.0f, kPopInSeconds).SetUpdate(engine::TimeKind::Unscaled).SetTarget(t);
}

void SeckillBehaviour::PopOut(engine::GameObject* view, bool ani, std::function<void()> done) {
  // `done` is not called when the view is missing or already hidden; it follows an actual hiding
  // only.
  if (view == nullptr || !view->activeSelf()) return;
  engine::Transform* t = view->transform();
  engine::Tweens::Kill(t);
  if (!ani) {
    view->SetActive(false);
    if (done) done();
    return;
  }
  // The tween ends later, when the view may already be destroyed, so the callback holds a Ref and
  // tests it instead of keeping the bare pointer.
  engine::Ref<engine::GameObject> ref(view);
  engine::Tweens::Scale(t, 0.0f, kPopOutSeconds)
      .SetUpdate(engine::TimeKind::Unscaled)
      .SetTarget(t)
      .OnComplete([ref, done = std::move(done)] {
        if (ref) ref->SetActive(false);
        if (done) done();
      });
}

// `refreshed` limits the fetching to one round trip. The first call passes false and may fetch;
// the answer calls back with true, and if the record is still missing or stale the panel closes
// instead of asking forever.
void SeckillBehaviour::Show(bool refreshed) {
  if (interface == nullptr) return;
  info = interface->GetServerData();
  const int64_t now = interface->GetTimestamp();
  if (!info || info->Refresh(now)) {
    if (refreshed) {
      interface->Close();
      return;
    }
    interface->Loading(0);
    engine::Ref<SeckillBehaviour> self(this);
    interface->GetServerData([self](std::shared_ptr<CustomSeckillInfo>) {
      if (!self || self->interface == nullptr) return;
      self->interface->DisLoading();
      // The fetched record is not passed on: Show reads it back from the host, which has stored it
      // before running this callback. After a failed fetch it therefore judges the old record
      // again.
      self->Show(true);
    });
    return;
  }
  // A `my` record with a nonzero round means the player is registered. The other two views are
  // hidden without animation first, so that two views are not seen together.
  if (info->my && info->my->round != 0) {
    PopOut(register_.Get(), false);
    PopOut(result.Get(), false);
    PopIn(seckill.Get(), true);
    RefreshSeckill();
  } else {
    PopOut(seckill.Get(), false);
    PopOut(result.Get(), false);
    PopIn(register_.Get(), true);
    RefreshRegister();
  }
}

// Unscaled time is summed because the game stands still behind the panel. The redraws run only
// when the whole second changes, and since `lastSecond_` starts at -1 the first frame counts as a
// change. The same clock times the backoff of the fetches.
void SeckillBehaviour::Update() {
  timeInterval += engine::Time::unscaledDeltaTime();
  const auto second = static_cast<int64_t>(std::floor(timeInterval));
  if (second == lastSecond_) return;
  lastSecond_ = second;
  if (!info) return;
  if (register_ && register_->activeSelf()) RefreshRegisterTime();
  if (seckill && seckill->activeSelf()) RefreshSeckillTime();
  if (result && result->activeSelf()) RefreshResultTime();
}

// Reads `info` unchecked, so callers test it first. A null round hides the bar.
void SeckillBehaviour::SetBar(engine::GameObject* obj, engine::RectTransform* bar, const CustomSeckillRound* round,
                              int64_t now) {
  if (obj) obj->SetActive(round != nullptr);
  if (round == nullptr || bar == nullptr) return;
  // The span runs from the end of the previous round to the end of this one. If those are 7200
  // apart and 1800 remain, the share left is 0.25 and the bar is 420 wide.
  const int64_t span = info->last ? round->end_timestamp - info->last->end_timestamp : kMinSpan;
  bar->SetSizeDelta({BarWidth(round->end_timestamp - now, span), kBarHeight});
}

// `then` is a pointer to a host method, called when the animation has finished. The behaviour may
// be gone by that time, hence the Ref and the checks.
void SeckillBehaviour::PopOutThen(engine::GameObject* view, void (IInterface::*then)()) {
  engine::Ref<SeckillBehaviour> self(this);
  PopOut(view, true, [self, then] {
    if (self && self->interface) (self->interface->*then)();
  });
}

// ---- registration ----

void SeckillBehaviour::RefreshRegister() {
  if (!info || interface == nullptr) return;
  const int64_t now = interface->GetTimestamp();
  // Registering needs both a round that is open for it and a remaining participation for today.
  const bool ok = info->ActiveRegister(now) != nullptr && info->life > 0;
  if (registerCount) {
    registerCount->SetText(FormatUtils::Format("今日剩余参与次数：{0}", info->life));
    SetActive(registerCount.Get(), ok);
  }
  SetButton(registerBtn.Get(), ok);
  if (registerBtn) {
    engine::Transform* mark = registerBtn->transform()->Find("Image");
    // With no free registrations left the button shows its image and the label moves 64 to the
    // right to make room. This is the same test by which OnRegisterClicked chooses the path with a
    // video.
    if (mark) mark->gameObject()->SetActive(info->free <= 0);
    if (engine::Transform* label = registerBtn->transform()->Find("Text")) {
      glm::vec3 p = label->localPosition();
      p.x = info->free <= 0 ? 64.0f : 0.0f;
      label->SetLocalPosition(p);
    }
  }
  RefreshRegisterTime();
}

void SeckillBehaviour::RefreshRegisterTime() {
  if (!info || interface == nullptr) return;
  const int64_t now = interface->GetTimestamp();
  const CustomSeckillRound* active = info->ActiveRegister(now);
  if (registerTime) {
    SetActive(registerTime.Get(), active != nullptr);
    if (active) registerTime->SetText("开抢倒计时：" + TimeUtils::GetMinSec(active->end_timestamp - now));
  }
  SetBar(registerProObj.Get(), registerPro.Get(), active, now);
  // A new fetch needs three things: none in flight, a record that asks for one, and a backoff that
  // has run out. Without the first, a slow answer would let another request start each second.
  if (refetching || !info->Refetch(now) || timeInterval < refetchWait_.nextAt) return;
  FetchAgain(&SeckillBehaviour::refetching, refetchWait_, &CustomSeckillInfo::Refetch,
             &SeckillBehaviour::RefreshRegister);
}

void SeckillBehaviour::FetchAgain(bool SeckillBehaviour::*flag, Backoff& wait,
                                  bool (CustomSeckillInfo::*due)(int64_t) const, void (SeckillBehaviour::*refresh)()) {
  // Set before the request and cleared in its answer, so an answer that came at once would still
  // leave the flag false.
  this->*flag = true;
  engine::Ref<SeckillBehaviour> self(this);
  // Both callers pass a Backoff that is a member of this object, so the pointer holds as long as
  // `self` does; the callback tests `self` before using it.
  Backoff* waitOf = &wait;
  interface->GetServerData([self, flag, waitOf, due, refresh](std::shared_ptr<CustomSeckillInfo> record) {
    if (!self || self->interface == nullptr) return;
    SeckillBehaviour& me = *self.Get();
    me.*flag = false;
    // The new record is put in place before `due` is tested, so the test judges the answer itself.
    // A failed fetch keeps the old record.
    if (record) me.info = record;
    // A fetch that failed, or brought rounds as spent as before, waits before the next one.
    if (record && !(me.info.get()->*due)(me.interface->GetTimestamp())) {
      *waitOf = {};
    } else {
      // A usable record resets the wait to none. Otherwise it starts at 2 and doubles: a second
      // failure at 100 on the `timeInterval` clock makes the wait 4 and the next fetch possible
      // from 104. This must be settled before the refresh below, which checks the same conditions
      // again and would otherwise fetch straight away.
      waitOf->seconds = waitOf->seconds <= 0 ? kFirstBackoff : std::min(waitOf->seconds * 2, kMaxBackoff);
      waitOf->nextAt = me.timeInterval + waitOf->seconds;
    }
    (me.*refresh)();
  });
}

void SeckillBehaviour::OnRegisterClicked() {
  if (registerLoading || !info || interface == nullptr) return;
  engine::Ref<SeckillBehaviour> self(this);
  // Shared by both ways of registering. The flag and the loading display are cleared before the
  // record is tested, so a failed request leaves the button usable. On success Show moves to the
  // grab view if the record now carries the player's round.
  auto done = [self](std::shared_ptr<CustomSeckillInfo> record) {
    if (!self || self->interface == nullptr) return;
    self->registerLoading = false;
    self->interface->DisLoading();
    if (!record) return;
    self->interface->Message(kRegistered);
    self->Show(false);
  };
  // On this path the flag is set only once the video has closed. If no video can be shown, neither
  // callback runs and nothing stays blocked.
  if (info->free <= 0) {
    interface->Register(
        [self] {
          if (!self || self->interface == nullptr) return;
          self->registerLoading = true;
          self->interface->Loading(2);
        },
        done);
    return;
  }
  // Set before the call, so that the answer, however soon it comes, is what clears it last.
  registerLoading = true;
  interface->Loading(2);
  interface->Register(done);
}

void SeckillBehaviour::OnRegisterClose() {
  if (registerLoading) return;
  PopOutThen(register_.Get(), &IInterface::Close);
}

// ---- grab ----

void SeckillBehaviour::RefreshSeckill() {
  if (!info || interface == nullptr) return;
  RefreshItems();
  if (continueTime) continueTime->SetText(FormatUtils::Format("已连续签到天数：{0}", interface->GetLimitCount()));
  RefreshSeckillTime();
}

// Relies on its callers having tested `info` and `interface`.
void SeckillBehaviour::RefreshItems() {
  const int64_t now = interface->GetTimestamp();
  const int32_t streak = interface->GetLimitCount();
  for (int32_t t = 1; t <= 3; ++t) {
    SeckillItem& item = Item(t);
    const int32_t need = info->GetLimitedCount(t);
    if (item.desc) {
      SetActive(item.desc.Get(), need > 0);
      if (need > 0) item.desc->SetText(FormatUtils::Format("需连续签到{0}天", need));
    }
    // The title moves up by 28 to make room for the line about the needed streak, and sits in the
    // middle when there is none.
    if (item.title) item.title->SetAnchoredPosition({-290.0f, need > 0 ? 28.0f : 0.0f});
    // A packet needing 3 days stays disabled at a streak of 2; one needing 0 depends on the round
    // alone.
    SetButton(item.button.Get(), info->CanClaim(now) && streak >= need);
  }
}

void SeckillBehaviour::RefreshSeckillTime() {
  if (!info || interface == nullptr) return;
  const int64_t now = interface->GetTimestamp();
  const CustomSeckillRound* my = info->my.get();
  if (my == nullptr) {
    SetActive(seckillTime.Get(), false);
    SetActive(seckillProObj, false);
    SetActive(seckillStarted, false);
    return;
  }
  // The registered round's `end_timestamp` is the moment grabbing begins: before it the countdown
  // and bar show, from it on the started mark does.
  if (now < my->end_timestamp) {
    SetActive(seckillStarted, false);
    SetActive(seckillTime.Get(), true);
    if (seckillTime) seckillTime->SetText("开抢倒计时：" + TimeUtils::GetMinSec(my->end_timestamp - now));
    SetBar(seckillProObj.Get(), seckillPro.Get(), my, now);
  } else {
    SetActive(seckillTime.Get(), false);
    SetActive(seckillProObj, false);
    SetActive(seckillStarted, true);
    if (info->CanClaim(now)) {
      // The items were last drawn while the countdown ran, so the buttons must be tested again for
      // the grab to open.
      RefreshItems();
    } else {
      // The round can no longer be claimed, so the registration is dropped and Show chooses the
      // view afresh. Show may replace `info`, and `my` was taken from the old state, so nothing
      // after this may run.
      info->ResetMy();
      Show(false);
      return;
    }
  }
  if (reloading || !info->Reload(now) || timeInterval < reloadWait_.nextAt) return;
  FetchAgain(&SeckillBehaviour::reloading, reloadWait_, &CustomSeckillInfo::Reload, &SeckillBehaviour::RefreshSeckill);
}

void SeckillBehaviour::OnGrab(int32_t type) {
  if (claimLoading || !info || interface == nullptr) return;
  const int64_t now = interface->GetTimestamp();
  // Repeats the condition the buttons are drawn by, because they are redrawn once a second at most
  // and may be out of date when clicked.
  if (!info->CanClaim(now) || interface->GetLimitCount() < info->GetLimitedCount(type)) return;
  engine::Ref<SeckillBehaviour> self(this);
  interface->Claim(
      std::to_string(type),
      [self] {
        if (!self || self->interface == nullptr) return;
        self->claimLoading = true;
        self->interface->Loading(2);
      },
      [self, type](bool hit, std::shared_ptr<CustomSeckillInfo> record) {
        if (!self || self->interface == nullptr) return;
        self->interface->DisLoading();
        self->claimLoading = false;
        // A null record means the request failed: no result is shown and the player stays on the
        // grab view. A lost grab still brings a record, with `hit` false.
        if (record) self->ShowResult(type, hit);
      });
}

void SeckillBehaviour::OnSeckillClose() {
  if (claimLoading) return;
  PopOutThen(seckill.Get(), &IInterface::Close);
}

void SeckillBehaviour::OnSignGo() {
  if (claimLoading) return;
  PopOutThen(seckill.Get(), &IInterface::SignGo);
}

// ---- result ----

void SeckillBehaviour::ShowResult(int32_t type, bool hit) {
  if (interface == nullptr) return;
  PopOut(register_.Get(), false);
  PopOut(seckill.Get(), false);
  // The host stores the answer before it reports the grab, so this reads the record that came with
  // it, and the countdown below runs to the right round.
  info = interface->GetServerData();
  PopIn(result.Get(), true);
  SetActive(resultTitleSuccess, hit);
  SetActive(resultSuccess, hit);
  SetActive(resultTitleFailed, !hit);
  SetActive(resultFailed, !hit);
  const float yuan = PacketYuan(type);
  if (resultGetted) resultGetted->SetText(FormatUtils::Format("{0}<size=54>元</size>", yuan));
  if (resultDesc)
    resultDesc->SetText(hit ? FormatUtils::Format("恭喜成功抢到{0}元秒杀红包，\n已发放至您的微信，请注意查收。", yuan)
                            : FormatUtils::Format("非常遗憾{0}元红包已被全部秒杀，\n下个整点再来战斗吧！", yuan));
  RefreshResultTime();
}

void SeckillBehaviour::RefreshResultTime() {
  if (!resultTime || interface == nullptr) return;
  // Without a record the countdown shows zero instead of being hidden.
  const int64_t left = info ? info->GetNextEndTime(interface->GetTimestamp()) : 0;
  resultTime->SetText("下一场秒杀倒计时：" + TimeUtils::GetMinSec(left));
}

void SeckillBehaviour::OnResultOk() {
  PopOutThen(result.Get(), &IInterface::Close);
}

}  // namespace CustomSeckill
