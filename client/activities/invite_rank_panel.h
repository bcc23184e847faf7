// InviteRankPanel: the ranking's main page. Today's list of the chosen tab page by page, the
// player's own row pinned below it, a refresh every 3 s of unscaled time once the server's copy
// has expired, and once a day the notice of what yesterday's placings earned.
//
// The caches and the player's own rows belong to the class, so they survive closing and
// reopening the page. Refetches that keep failing, or whose answers come already expired, wait
// longer each time (6 s doubling to 60 s) instead of firing at every check.
#pragma once

#include "client/activities/rank_list_panel.h"
#include "engine/tween/sequence.h"

namespace InviteRank {

class InviteRankPanel : public engine::Behaviour<InviteRankPanel, RankListPanel> {
 public:
  static constexpr float kCheckSeconds = 3;
  static constexpr int64_t kExpireSlack = 2;  // seconds past `expire_timestamp` that a page is still fresh
  static constexpr double kFirstBackoff = 6;
  static constexpr double kMaxBackoff = 60;

  static inline PageCache luckyCache;
  static inline PageCache scoreCache;
  static inline std::shared_ptr<InviteRankInfo> mineInfo;
  // Forgets the held pages and own rows (a new login).
  static void ClearCache();

  std::string lucky = "rank_header_lucky";
  std::string socre = "rank_header_score";
  engine::Ref<engine::Image> header_bg;
  engine::Ref<InviteRankItem> mine;
  int32_t request_num = 0;
  engine::Sequence sequence;

  // The reward in yuan that yesterday's own placings earned (lucky plus point).
  static double YesterdayReward(const InviteRankInfo* info, const InviteRankConfig* config);
  // The store key of the day's notice.
  static std::string TipsKey();
  // Seconds before the next refetch may go out; 0 when none is held back.
  double backoff() const { return backoff_; }

  void Start() override;
  void OnShowAnimatorFinished() override;
  void OnHide() override;
  void OnCloned(const engine::CloneMap& map) override;

  void LoadCheck() override;

 protected:
  PageCache& CacheOf(int32_t type) override { return type == kLucky ? luckyCache : scoreCache; }
  bool IsToday() const override { return true; }
  void OnTabSelected() override;
  void Redraw() override;

 private:
  bool NeedsRefresh();
  void OnAnswered(bool failed);
  void CheckTips();
  void ShowInfo();
  void ShowReward();
  void ShowLast();
  void ShowInvite();
  void Close();

  bool wired_ = false;
  bool failed_ = false;       // a request of the pair in flight came back without a record
  double backoff_ = 0;
  double nextCheckAt_ = 0;    // real time
};

}  // namespace InviteRank
