/*
 * Shows the seven-day task board and sends its claims and redemptions. OnShow draws three parts
 * from LocalPlayer: the redemption cards, the day tabs and the rows of the selected day. A tap on
 * an open tab changes `level` and redraws the tabs and rows. A claim or redemption raises
 * `loading` and sends a request; its answer is written to LocalPlayer before anything is redrawn,
 * since the refresh methods take their figures from there. RefreshDays also fills
 * `completedLevel`, which OnDay needs to judge whether a tab is locked.
 */
#include "client/rewards/new_user.h"

#include <algorithm>

#include "client/net/api_manager.h"
#include "client/net/wire/answer_records.h"
#include "client/player/local_player.h"
#include "client/rewards/panel_nodes.h"
#include "client/startup/loading_server.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

using panel_nodes::Child;
using panel_nodes::ChildObject;
using panel_nodes::SetChildActive;
using panel_nodes::SetChildText;

namespace {

// Tab pictures by index in `sprites`.
constexpr size_t kOpen = 0, kLockedPicture = 1, kSelected = 2;
// The two redemptions' orders.
constexpr int32_t kFirstRedeem = 1, kSecondRedeem = 2;

// The returned pointer belongs to `progress`, so the caller must keep that object alive while
// using it. Null comes back for a missing board, a missing record or an order outside 1 to 4.
const TaskProgressInfo* Progress(const TaskProgress* progress, int32_t order) {
  if (progress == nullptr) return nullptr;
  switch (order) {
    case 1: return progress->sign.get();
    case 2: return progress->ad.get();
    case 3: return progress->ingot.get();
    case 4: return progress->spin.get();
    default: return nullptr;
  }
}

// An index past the end gives an empty string, which the callers take as a sign to leave the
// present picture alone.
std::string At(const std::vector<std::string>& list, size_t i) { return i < list.size() ? list[i] : std::string(); }

}  // namespace

// `completed` is a 0-based day index, not a count: 3 means the fourth day and opens the sixth tab,
// while 2 leaves it locked. The starting value 0 can't tell "none" from "the first day", which
// makes no difference here because both thresholds lie above it.
bool NewUser::IsDayOpen(int32_t d, int32_t completed) {
  // The sixth day waits for the fourth to be completed, the seventh for the sixth.
  if (d == 5) return completed > 2;
  // A value of 4 is the fifth day and isn't enough; 5, the sixth day, opens this tab.
  if (d == 6) return completed > 4;
  return true;
}

std::string NewUser::TaskTitle(int32_t order, int32_t target) {
  switch (order) {
    case 1: return FormatUtils::Format("签到{0}天", target);
    case 2: return FormatUtils::Format("累计观看{0}个视频", target);
    case 3: return FormatUtils::Format("切{0}个元宝", target);
    case 4: return FormatUtils::Format("转{0}次转盘", target);
    default: return std::string();
  }
}

// The day goes to these lookups 0-based, unlike the claim requests, which send it counted from 1.
int32_t NewUser::TaskTarget(int32_t order, int32_t d) {
  switch (order) {
    case 1: return LocalPlayer::GetTaskSignTargetByLevel(d);
    case 2: return LocalPlayer::GetTaskAdTargetByLevel(d);
    case 3: return LocalPlayer::GetTaskIngotTargetByLevel(d);
    case 4: return LocalPlayer::GetTaskSpinTargetByLevel(d);
    default: return 0;
  }
}

void NewUser::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  for (auto* ref : {&t50, &d50, &t100, &d100, &balance}) map.Remap(*ref);
  map.Remap(c50);
  map.Remap(c100);
  map.Remap(b50);
  map.Remap(b100);
  map.Remap(g50);
  map.Remap(g100);
  map.Remap(closeButton);
  for (auto& d : days) map.Remap(d);
  for (auto& i : items) map.Remap(i);
  // The clone's buttons need listeners that point at the clone, so its Awake has to run in full.
  wired_ = false;
}

void NewUser::Awake() {
  if (wired_) return;
  wired_ = true;
  // The lambdas hold a Ref and test it, so a click that comes after the panel is gone does
  // nothing.
  engine::Ref<NewUser> self(this);
  if (closeButton) closeButton->onClick.AddListener(this, &NewUser::Close);
  if (b50) b50->onClick.AddListener([self] { if (self) self->OnRedeem(kFirstRedeem); });
  if (b100) b100->onClick.AddListener([self] { if (self) self->OnRedeem(kSecondRedeem); });
  for (size_t d = 0; d < days.size(); ++d) {
    auto* tab = days[d] ? days[d]->GetComponent<engine::Button>() : nullptr;
    const auto day = static_cast<int32_t>(d);
    if (tab) tab->onClick.AddListener([self, day] { if (self) self->OnDay(day); });
  }
  for (size_t i = 0; i < items.size(); ++i) {
    // A row's position fixes its task: items[0] is order 1, items[3] is order 4. Reordering the
    // list in the layout would make the buttons claim other tasks.
    const auto order = static_cast<int32_t>(i + 1);
    if (auto* go = Child<engine::Button>(items[i].Get(), "btnGo")) {
      go->onClick.AddListener([self, order] { if (self) self->OnGo(order); });
    }
    if (auto* claim = Child<engine::Button>(items[i].Get(), "btnClaim")) {
      claim->onClick.AddListener([self, order] { if (self) self->OnClaim(order); });
    }
  }
}

void NewUser::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  RefreshPoints();
  RefreshDays();
  RefreshItems();
}

void NewUser::RefreshPoints() {
  const int32_t score = LocalPlayer::GetTaskScores();
  if (balance) balance->SetText(FormatUtils::Format("当前贡献值：{0}", score));
  struct Card {
    int32_t order;
    engine::Text* reward;
    engine::Text* need;
    engine::GameObject* claimed;
    engine::Button* button;
    engine::RectTransform* group;
  };
  for (const Card& card : {Card{kFirstRedeem, t50.Get(), d50.Get(), c50.Get(), b50.Get(), g50.Get()},
                           Card{kSecondRedeem, t100.Get(), d100.Get(), c100.Get(), b100.Get(), g100.Get()}}) {
    const int32_t need = LocalPlayer::GetTaskRedeemNeedByOrder(card.order);
    const bool redeemed = LocalPlayer::IsTaskRedeemed(card.order);
    if (card.reward) card.reward->SetText(std::to_string(LocalPlayer::GetTaskRedeemChipsByOrder(card.order)));
    if (card.need) card.need->SetText(FormatUtils::Format("{0}贡献值可领取", need));
    // Runs after both texts are set, so the group is laid out around the new strings.
    if (card.group) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(card.group);
    if (card.claimed) card.claimed->SetActive(redeemed);
    if (card.button == nullptr) continue;
    card.button->gameObject()->SetActive(!redeemed);
    if (auto* face = card.button->GetComponent<engine::Image>()) {
      // With a need of 100, a score of 80 picks picture 1 and a score of 100 picks picture 0. The
      // button stays active either way; OnRedeem checks the score again and shows the message.
      const std::string sprite = At(btnStates, score < need ? 1 : 0);
      if (!sprite.empty()) face->SetSprite(sprite);
    }
  }
}

void NewUser::RefreshDays() {
  const auto progress = LocalPlayer::GetTaskProgress();
  for (size_t i = 0; i < days.size(); ++i) {
    engine::GameObject* tab = days[i].Get();
    const auto d = static_cast<int32_t>(i);
    const bool completed = LocalPlayer::GetTaskLevelCompleted(d);
    // Done before the null check, so a completed day counts even when its tab is missing. Days are
    // visited in ascending order, so the fourth day is already counted when the sixth tab is drawn
    // in this same pass.
    if (completed) completedLevel = std::max(completedLevel, d);
    if (tab == nullptr) continue;
    SetChildText(tab, "Text", std::to_string(d + 1));
    SetChildText(tab, "day", FormatUtils::Format("第{0}天", d + 1));
    bool claimable = false;
    for (int32_t order = 1; order <= kTasks; ++order) {
      // One claimable task is enough for the dot; after the first hit the remaining orders aren't
      // asked.
      claimable = claimable || LocalPlayer::IsTaskLevelCanClaimd(TaskTarget(order, d), d, Progress(progress.get(), order));
    }
    SetChildActive(tab, "dot", claimable && !completed);
    const bool open = IsDayOpen(d, completedLevel);
    // Selection wins over the lock state, and the number's colour below follows the same choice.
    const size_t picture = d == level ? kSelected : open ? kOpen : kLockedPicture;
    if (auto* face = tab->GetComponent<engine::Image>()) {
      const std::string sprite = At(sprites, picture);
      if (!sprite.empty()) face->SetSprite(sprite);
    }
    if (auto* number = Child<engine::Text>(tab, "Text")) {
      number->SetColor(picture == kSelected ? red : picture == kOpen ? nor : dis);
    }
  }
}

void NewUser::RefreshItems() {
  const auto progress = LocalPlayer::GetTaskProgress();
  // The points depend on the day alone, so each row of the selected day offers the same amount.
  const int32_t points = LocalPlayer::GetTaskScoresByLevel(level);
  for (size_t i = 0; i < items.size(); ++i) {
    engine::GameObject* row = items[i].Get();
    if (row == nullptr) continue;
    const auto order = static_cast<int32_t>(i + 1);
    const TaskProgressInfo* info = Progress(progress.get(), order);
    const int32_t target = TaskTarget(order, level);
    // A task with no progress record counts as 0, so with a target of 5 its row reads 0/5.
    const int32_t value = info ? info->value : 0;
    SetChildText(row, "Title", TaskTitle(order, target));
    SetChildText(row, "bt/Text", FormatUtils::Format("{0}/{1}", value, target));
    SetChildText(row, "bt/Image/Text", FormatUtils::Format("贡献值+{0}", points));
    if (auto* icon = Child<engine::Image>(row, "Icon")) {
      const std::string sprite = At(icons, i);
      if (!sprite.empty()) icon->SetSprite(sprite);
    }
    const bool completed = LocalPlayer::IsTaskLevelCompleted(level, info);
    // The three states exclude each other. With a target of 5, a value of 3 shows btnGo, a value
    // of 5 shows btnClaim, and a completed task shows only the Claimed mark.
    const bool short_of_target = !completed && value < target;
    SetChildActive(row, "Claimed", completed);
    SetChildActive(row, "btnGo", short_of_target);
    SetChildActive(row, "btnClaim", !completed && !short_of_target);
    engine::GameObject* claim = ChildObject(row, "btnClaim");
    const bool video = level >= kVideoFromDay;
    SetChildActive(claim, "Image", video);
    if (auto* text = Child<engine::RectTransform>(claim, "Text")) {
      // The text moves aside only when the video mark is shown and otherwise returns to 0; its
      // height is kept from the layout.
      text->SetAnchoredPosition({video ? kMarkTextX : 0.0f, text->anchoredPosition().y});
    }
  }
}

void NewUser::OnDay(int32_t d) {
  // Switching days is refused during a request, so the day being claimed stays selected until the
  // answer is in.
  if (loading || d < 0 || d >= kDays) return;
  if (!IsDayOpen(d, completedLevel)) {
    Toast::Message(kLocked);
    return;
  }
  level = d;
  RefreshDays();
  RefreshItems();
}

void NewUser::OnRedeem(int32_t order) {
  if (loading) return;
  const int32_t need = LocalPlayer::GetTaskRedeemNeedByOrder(order);
  // A need of zero or less is refused too, although any score would meet it.
  if (need <= 0 || LocalPlayer::GetTaskScores() < need) {
    Toast::Message(kNotEnough);
    return;
  }
  loading = true;
  LoadingServer::Show(kOverlayDelay);
  engine::Ref<NewUser> self(this);
  ApiManager::TaskRedeem(order, [self](std::shared_ptr<TaskBean> answer) {
    if (NewUser* panel = self.Get()) panel->Redeemed(answer);
  });
}

// The flag and overlay are reset before the null check, so a failed redemption leaves the board
// usable. Only the cards are redrawn afterwards, as tabs and rows don't show the score or the
// redemptions.
void NewUser::Redeemed(const std::shared_ptr<TaskBean>& answer) {
  loading = false;
  LoadingServer::Hide();
  if (!answer) return;
  Toast::Message(kRedeemed);
  LocalPlayer::UpdateBalance(answer->balance);
  LocalPlayer::UpdateTaskInfo(answer->task);
  RefreshPoints();
}

void NewUser::OnGo(int32_t order) {
  UIManager* ui = UIManager::Instance();
  if (ui == nullptr) return;
  ui->Clear();
  // Only spins and sign-ins have a panel to open here; for orders 2 and 3 clearing the panels is
  // the whole step.
  if (order == 4) ui->ShowWheel();
  else if (order == 1) ui->ShowSign();
}

void NewUser::OnClaim(int32_t order) {
  if (loading) return;
  if (level >= kVideoFromDay) {
    // The video callback brings only the ad's details, so the task is remembered here for the
    // claim that follows.
    clickOrder = order;
    ShowRewardedVideo(kVideoType);
    return;
  }
  loading = true;
  LoadingServer::Show(kOverlayDelay);
  engine::Ref<NewUser> self(this);
  // `level` is 0-based and the request counts days from 1: the first day is sent as 1.
  ApiManager::TaskClaim(order, level + 1, [self](std::shared_ptr<TaskBean> answer) {
    if (NewUser* panel = self.Get()) panel->Claimed(answer);
  });
}

void NewUser::OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                                    double network_worth) {
  loading = true;
  LoadingServer::Show(kOverlayDelay);
  engine::Ref<NewUser> self(this);
  ApiManager::TaskClaim(clickOrder, level + 1, ad_source, network_id, network_worth,
                        [self](std::shared_ptr<TaskBean> answer) {
                          if (NewUser* panel = self.Get()) panel->Claimed(answer);
                        });
}

void NewUser::Claimed(const std::shared_ptr<TaskBean>& answer) {
  loading = false;
  LoadingServer::Hide();
  if (!answer) return;
  LocalPlayer::UpdateTaskInfo(answer->task);
  LocalPlayer::UpdateBalance(answer->balance);
  // All three parts can change after a claim: the score on the cards, the dots and locks on the
  // tabs, and the row's own state.
  RefreshPoints();
  RefreshDays();
  RefreshItems();
}

void NewUser::Close() {
  if (loading) return;
  UIManager::Back(true);
}
