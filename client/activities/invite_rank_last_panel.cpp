/*
 * Shows yesterday's placings and fetches them one page of one tab at a time. Once the show
 * animation ends the point tab is selected, and LoadCheck asks for the current page unless it is
 * held or already on its way. An answer is filed under the type and page captured with its
 * request, so changing tab meanwhile doesn't misplace it.
 */
#include "client/activities/invite_rank_last_panel.h"

#include "client/activities/button_wiring.h"
#include "client/ui/ui_manager.h"

namespace InviteRank {

void InviteRankLastPanel::OnCloned(const engine::CloneMap& map) {
  RankListPanel::OnCloned(map);
  wired_ = false;
  // Requests in flight answer to the panel that sent them, so a pair left here would keep the
  // clone from ever asking for that page.
  asked_.clear();
}

void InviteRankLastPanel::Start() {
  RankListPanel::Start();
  if (wired_) return;
  wired_ = true;
  activities::WireButton(this, "img_bg/btn_close", &InviteRankLastPanel::Close);
  activities::WireButton(this, "img_bg/btn_l", &InviteRankLastPanel::PreviousPage);
  activities::WireButton(this, "img_bg/btn_r", &InviteRankLastPanel::NextPage);
  WireTabs("img_bg/tab_r", "img_bg/tab_l");
}

void InviteRankLastPanel::OnShowAnimatorFinished() {
  RankListPanel::OnShowAnimatorFinished();
  SelectTab(kPoint);
}

void InviteRankLastPanel::LoadCheck() {
  if (index < 0) return;
  const int32_t type = index;
  const int32_t page = CurrentPage();
  // insert() reports false for a pair already in flight. The cache is tested first, so a held page
  // never enters asked_.
  if (CacheOf(type).count(page) > 0 || !asked_.insert({type, page}).second) return;
  engine::Ref<InviteRankLastPanel> self(this);
  InviteRankApi::GetInviteRankList(page, type, false, [self, type, page](std::shared_ptr<InviteRankList> list) {
    if (!self) return;
    self->asked_.erase({type, page});
    // A failed page is asked again the next time it is shown.
    if (!list) return;
    self->CacheOf(type)[page] = list;
    self->ReloadTable();
    self->Redraw();
  });
}

void InviteRankLastPanel::Close() { UIManager::Back(true); }

}  // namespace InviteRank
