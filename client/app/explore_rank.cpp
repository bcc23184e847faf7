// The headless visit to the invite ranking: the HUD's way in (the reward table unless it is
// held, then today's page and the player's own rows), yesterday's page and the reward table.
#include "client/app/explorer.h"

#include "client/activities/invite_rank_api.h"
#include "client/activities/invite_rank_last_panel.h"
#include "client/activities/invite_rank_panel.h"
#include "client/ui/ui_manager.h"

namespace {

// Game seconds the pages may take to open and answer (their show animations run first).
constexpr double kRankSeconds = 10.0;

}  // namespace

void Explorer::VisitRank() {
  using namespace InviteRank;
  UIManager* ui = UIManager::Instance();
  if (ui == nullptr || ui->GetPanel("inviteRank") == nullptr) return;
  ui->Clear();
  ui->ShowInviteRank();
  step_([] {
    auto* page = dynamic_cast<InviteRankPanel*>(UIManager::Instance() ? UIManager::Instance()->Top() : nullptr);
    return page && page->index == kPoint && page->request_num == 0 && InviteRankPanel::mineInfo;
  }, kRankSeconds);
  if (UIManager* now = UIManager::Instance()) now->ShowInviteRankLast();
  step_([] {
    auto* last = dynamic_cast<InviteRankLastPanel*>(UIManager::Instance() ? UIManager::Instance()->Top() : nullptr);
    return last && last->index == kPoint && last->scoreCache.count(1) > 0;
  }, kRankSeconds);
  if (UIManager* now = UIManager::Instance()) {
    now->ShowInviteRankReward();
    now->Clear();
  }
  // The reward table usually came with the configuration at start-up; every answer counts.
  for (const auto& [path, count] : InviteRankApi::answered) answered_[path] = count;
}
