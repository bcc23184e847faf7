// ApiManager: the single door through which panels and controllers call the game server.
//
// Each operation wraps the caller's callback in the global response handler and hands it to
// the matching SliceService call. The handler applies what every answer carries (server time,
// analytics events, notifications), reacts to the global status codes with a restart or a
// toast, retries failed transfers without end (2, 4, 8, 16, then every 30 s of real time), and
// finally gives the caller the record or null. The facade also keeps the level's cut
// statistics with the two-step completion of the level report, and the verification seed.
#pragma once

#include "client/net/networking.h"
#include "client/net/wire/json_interface.h"
#include "client/net/wire/level_report.h"
#include "client/net/wire/records.h"
#include "client/net/wire/server_bean.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ApiManager {
 public:
  template <class T>
  using Callback = std::function<void(std::shared_ptr<T> record)>;
  using TextMap = wire::OrderedMap<std::string>;

  // Transfer retries of every operation: without end.
  static constexpr int kRetryForever = -1;
  static constexpr float kFirstRetryDelay = 2.0f;
  static constexpr float kMaxRetryDelay = 30.0f;

  // What an answer's status asks of the client; the envelope-level part of the handler.
  struct EnvelopeView {
    int32_t code = 0;
    int64_t time = 0;
    const wire::List<std::string>* events = nullptr;
    const wire::List<wire::Ptr<NotificationBean>>* notification = nullptr;
  };
  // Applies time, events, notifications and the status code; true when the caller gets `data`.
  static bool ApplyEnvelope(const EnvelopeView& envelope);

  template <class T>
  static bool OnGlobalServerBeanFetched(const std::shared_ptr<ServerBean<T>>& bean) {
    if (!bean) return false;
    return ApplyEnvelope({bean->code, bean->time, &bean->events, &bean->notification});
  }

  // The transport handler for a call whose record is T; `retry` transfer retries, -1 for ever.
  template <class T>
  static ResponseHandler OnGlobalServerResponse(Callback<T> callback, int retry = kRetryForever) {
    struct State {
      int retry;
      float delay = 1.0f;
    };
    auto state = std::make_shared<State>(State{retry});
    return [callback = std::move(callback), state](const Response& response) {
      if (!response.Successful) {
        const bool again = state->retry != 0;
        if (state->retry > 0) --state->retry;
        if (again) {
          state->delay = std::min(state->delay * 2.0f, kMaxRetryDelay);
          response.Request->Retry(0, state->delay);
          return;
        }
        if (callback) callback(nullptr);
        return;
      }
      auto bean = JsonInterface::ToObject<ServerBean<T>>(response.ResponseBody.value_or(""));
      const bool deliver = OnGlobalServerBeanFetched<T>(bean);
      if (!callback) return;
      callback(deliver ? bean->data : nullptr);
    };
  }

  // ---- logins and start-up ----
  static void UpgradeCheck(Callback<::UpgradeCheck> callback);
  static void Login(Callback<LoginBean> callback);
  static void WXLogin(const std::string& code, Callback<LoginBean> callback);
  static void PassDayLogin(Callback<LoginBean> callback);
  static void GetConfigs(Callback<ConfigBean> callback);

  // ---- level loop ----
  static void LifeAd(const std::string& ad_source, const std::string& network_id, double worth,
                     Callback<LifeBalance> callback);
  static void GameStart(Callback<LifeGameBalance> callback);
  // Called by a flyer group (`cut`) or a fixity (`fixed_cut`) when it is done; the other is null.
  static void GamePlay(int32_t position, const wire::ItemCuts* cut, int32_t fixed_position,
                       const wire::ItemCuts* fixed_cut);
  static void GameEnd();
  static bool IsGameCompleted();
  // A level report is out or waiting to go: the level's acceptance may still come.
  static bool IsLevelReportOut();
  static void AutoAd(const std::string& ad_source, const std::string& network_id, double worth,
                     Callback<LifeGameBalance> callback);
  static void AutoFree(Callback<LifeGameBalance> callback);

  // ---- rewards ----
  static void Sign(Callback<SignBalance> callback);
  static void Sign(const std::string& ad_source, const std::string& network_id, double worth,
                   Callback<SignBalance> callback);
  static void CashInfo(Callback<::CashApply> callback);
  static void CashApply(int32_t cash_id, Callback<::CashApply> callback);
  static void CashHistory(Callback<CashHistoryBean> callback);
  static void RedeemInfo(Callback<RedeemBalance> callback);
  static void RedeemApply(Callback<RedeemBalance> callback);
  static void Redeem(int32_t order, const std::string& ad_source, const std::string& network_id, double worth,
                     Callback<RedeemBalance> callback);
  static void RpScoreClaim(const std::string& ad_source, const std::string& network_id, double worth,
                           Callback<ScoreBean> callback);
  static void PacketLarger(const std::string& ad_source, const std::string& network_id, double worth,
                           Callback<LifeBalance> callback);
  static void PacketNormal(const std::string& ad_source, const std::string& network_id, double worth,
                           Callback<LifeBalance> callback);
  static void GameAdEnd(const std::string& ad_source, const std::string& network_id, double worth,
                        Callback<LifeBalance> callback);
  static void RpOffline(Callback<LifeBalance> callback);
  static void RpOfflineAd(const std::string& ad_source, const std::string& network_id, double worth,
                          Callback<LifeBalance> callback);
  static void CustomSignInfo(Callback<SpinSignBalance> callback);
  static void CustomSignApply(int32_t order, Callback<SpinSignBalance> callback);
  static void SpinInfo(Callback<SpinSignBalance> callback);
  static void SpinPlay(const std::string& ad_source, const std::string& network_id, double worth,
                       Callback<SpinSignBalance> callback);
  static void SeckillInfo(Callback<SeckillBalance> callback);
  static void SeckillRegister(Callback<SeckillBalance> callback);
  static void SeckillRegister(const std::string& ad_source, const std::string& network_id, double worth,
                              Callback<SeckillBalance> callback);
  static void SeckillClaim(const std::string& ad_source, const std::string& network_id, double worth,
                           const std::string& choose, Callback<SeckillBalance> callback);

  // ---- activities ----
  static void InviteInfo(Callback<InviteInfoBean> callback);
  static void InviteRedeem(int32_t id, Callback<InviteInfoBean> callback);
  static void InviteSmallTask(int32_t id, Callback<InviteInfoBean> callback);
  static void InviteLargeTask(Callback<InviteInfoBean> callback);
  static void InviteRedeemHistory(Callback<InviteRHistoryBean> callback);
  static void InviteCashHistory(Callback<InviteCHistoryBean> callback);
  static void ChipsBoxClaim(Callback<ChipsBoxBean> callback);
  static void ChipsBoxKey(Callback<ChipsBoxBean> callback);
  static void ChipsBoxKey20(Callback<ChipsBoxBean> callback);
  static void OnlineSmall(Callback<OnlineSmallBean> callback);
  static void TaskClaim(int32_t order, int32_t level, Callback<TaskBean> callback);
  static void TaskClaim(int32_t order, int32_t level, const std::string& ad_source, const std::string& network_id,
                        double worth, Callback<TaskBean> callback);
  static void TaskRedeem(int32_t order, Callback<TaskBean> callback);
  static void FinalTarget(Callback<TextMap> callback);

  // ---- verification ----
  static bool NeedVerification();
  static int64_t GetVerificationWidth();
  static int64_t GetVerificationHeight();
  static int64_t GetVerificationRangeX();
  static int64_t GetVerificationRangeY();
  static int64_t GetVerificationX();
  static int64_t GetVerificationY();
  static int64_t verificationSeed();
  static void SetVerificationSeed(int64_t seed);

  // ---- level statistics (read by tests and the level-complete panel) ----
  static const wire::LevelCuts& LevelCut();
  static const wire::LevelCuts& LevelCutFixed();
  static int flyerCompleted();
  static int fixityCompleted();
  // Back to the state of a fresh process: statistics empty, seed 0.
  static void Reset();

 private:
  static Callback<LoginBean> LoginHandling(Callback<LoginBean> callback);
};
