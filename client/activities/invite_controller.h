// InviteController: the data holder the invitation pages share. It sits on the parent of the
// pages, fetches the invitation record (and both histories) whenever it is activated or a page
// asks, splits the invitees into the counted and the pending ones, and runs the claims whose
// answers every page redraws from.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "client/net/wire/records.h"
#include "engine/core/component.h"

namespace engine::wechat {
class WXApi;
}

namespace Com::Invite {

class InviteController : public engine::Behaviour<InviteController> {
 public:
  using InfoCallback = std::function<void(std::shared_ptr<InviteInfoBean>)>;
  using AmountCallback = std::function<void(float)>;

  // The one of the live page set; null without one.
  static InviteController* Instance();

  std::shared_ptr<InviteConfigBean> config;
  std::shared_ptr<InviteInfoBean> data;
  InfoCallback main_ui_callback;
  std::shared_ptr<InviteRHistoryBean> redeemHistory;
  std::shared_ptr<InviteCHistoryBean> cashHistory;
  std::vector<std::shared_ptr<InviteFriendsBean>> invite_success;
  std::vector<std::shared_ptr<InviteFriendsBean>> invite_ing;
  std::shared_ptr<engine::wechat::WXApi> api;

  // The ticker's nicknames.
  static const std::vector<std::string>& names();

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

  void UpdateConfig();
  void FetchInviteInfo(InfoCallback callback);
  void OnFetchInfo(std::shared_ptr<InviteInfoBean> info);
  static void TryShowInviteTips();
  // A claim calls `callback` only with an answer; `failed` hears of a claim that got none, so
  // the page that waits on it can let go.
  void InviteRedeem(int32_t tier, AmountCallback callback, std::function<void()> failed = {});
  void InviteSmallTask(const std::string& key, AmountCallback callback, std::function<void()> failed = {});
  void InviteLargeTask(AmountCallback callback, std::function<void()> failed = {});
  void InviteRHistory(std::function<void(std::shared_ptr<InviteRHistoryBean>)> callback);
  void InviteCHistory(std::function<void(std::shared_ptr<InviteCHistoryBean>)> callback);
  // Direct sharing to WeChat; only the Android build's SDK can share, elsewhere they log.
  void SendImageInvite2Wx(int scene, const std::string& path);
  void SendTextInvite2Wx(int scene, const std::string& text);

  // Getters over the last record and the configuration; a missing record reads as nothing.
  std::string GetInviteUrl() const;
  float GetInviteMoney() const;
  float GetTodayReward() const;
  // Null without a record or without the map.
  const wire::OrderedMap<int32_t>* GetRedeemData() const;
  int32_t GetLargeTaskStatus() const;
  // Successes, the large task's target truncated, its reward.
  std::tuple<int32_t, int32_t, float> GetLargeTaskProcess() const;
  std::shared_ptr<InviteTaskBean> GetSmallTaskConfigByKey(const std::string& key) const;
  std::shared_ptr<InviteTaskBean> GetLargeTaskConfig() const;
  const wire::OrderedMap<float>* GetRedeemConfig() const;
  std::shared_ptr<InviteFriendsBean> GetFriendsNameByID(const std::string& id) const;

  // "yyyy-MM-dd HH:mm:ss" in the device's zone of a UTC date-time text; empty for an empty or
  // unparsable text.
  static std::string ConvertUtcTime2LocalTime(const std::string& text);
  static std::string GetOneUserName();

 private:
  std::shared_ptr<void> handler_;
};

}  // namespace Com::Invite
