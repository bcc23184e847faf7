// InviteRankLastPanel: yesterday's rankings, page by page. A page is asked for once, when it is
// first shown and not yet held; this page object keeps its own caches.
#pragma once

#include <set>

#include "client/activities/rank_list_panel.h"

namespace InviteRank {

class InviteRankLastPanel : public engine::Behaviour<InviteRankLastPanel, RankListPanel> {
 public:
  PageCache luckyCache;
  PageCache scoreCache;

  void Start() override;
  void OnShowAnimatorFinished() override;
  void OnCloned(const engine::CloneMap& map) override;
  void LoadCheck() override;

 protected:
  PageCache& CacheOf(int32_t type) override { return type == kLucky ? luckyCache : scoreCache; }
  bool IsToday() const override { return false; }

 private:
  void Close();
  bool wired_ = false;
  std::set<std::pair<int32_t, int32_t>> asked_;  // (type, page) requests in flight
};

}  // namespace InviteRank
