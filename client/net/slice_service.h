// SliceService: the game server's endpoints.
//
// Each call builds its own parameters in a fixed order, then the common parameters, the
// verification point where a video pays the reward, and the signature last; then it hands
// them with the headers and the caller's handler to the endpoint. The catalogue keeps no
// state: the base address and signing key are deployment settings read at each call.
#pragma once

#include "client/net/networking.h"

#include <cstdint>
#include <string>

class SliceService {
 public:
  // Every game-server endpoint: no transport retries (the facade retries), 1 s, 15 s.
  static constexpr int kRetryTimes = 0;
  static constexpr float kRetryInterval = 1.0f;
  static constexpr int kTimeout = 15;

  static std::string BASE_URL();
  static std::string AUTH_KEY();

  // ---- building blocks ----
  static void ServerCommonParams(wire::ParamMap& params);
  static void VerificationCommonParams(wire::ParamMap& params);
  static void ServerSignature(const std::string& authorization, wire::ParamMap& params);
  static wire::ParamMap Headers(const std::string& authorization);
  // "ad_source", "network_id", "network_extra_id", "network_click", "network_worth".
  static void AdParams(wire::ParamMap& params, const std::string& ad_source, const std::string& network_id,
                       double worth);
  // The order some reward calls use: source, id, worth, extra id, clicks.
  static void AdParamsWorthFirst(wire::ParamMap& params, const std::string& ad_source,
                                 const std::string& network_id, double worth);
  // "0" for a worth of 0 or less, else the general number format.
  static std::string WorthText(double worth);

  // ---- logins and start-up ----
  static void UpgradeCheck(ResponseHandler callback);
  static void GuestLogin(ResponseHandler callback);
  static void WeixinLogin(const std::string& code, ResponseHandler callback);
  static void AutoLogin(const std::string& authorization, ResponseHandler callback);
  static void PassDayLogin(ResponseHandler callback);
  static void Login(ResponseHandler callback);
  static void GetConfigs(ResponseHandler callback);

  // ---- level loop ----
  static void LifeAd(const std::string& ad_source, const std::string& network_id, double worth,
                     ResponseHandler callback);
  static void GameStart(ResponseHandler callback);
  static void GamePlay(int32_t level, int32_t position, const std::string& cut, int32_t fixed_position,
                       const std::string& fixed_cut, ResponseHandler callback);
  static void AutoAd(const std::string& ad_source, const std::string& network_id, double worth,
                     ResponseHandler callback);
  static void AutoFree(ResponseHandler callback);

  // ---- rewards ----
  static void Sign(ResponseHandler callback);
  static void Sign(const std::string& ad_source, const std::string& network_id, double worth,
                   ResponseHandler callback);
  static void CashInfo(ResponseHandler callback);
  static void CashApply(int32_t cash_id, ResponseHandler callback);
  static void CashHistory(ResponseHandler callback);
  static void RedeemInfo(ResponseHandler callback);
  static void RedeemApply(ResponseHandler callback);
  static void Redeem(int32_t order, const std::string& ad_source, const std::string& network_id, double worth,
                     ResponseHandler callback);
  static void RpScoreClaim(const std::string& ad_source, const std::string& network_id, double worth,
                           ResponseHandler callback);
  static void PacketLarger(const std::string& ad_source, const std::string& network_id, double worth,
                           ResponseHandler callback);
  static void PacketNormal(const std::string& ad_source, const std::string& network_id, double worth,
                           ResponseHandler callback);
  static void GameAdEnd(const std::string& ad_source, const std::string& network_id, double worth,
                        ResponseHandler callback);
  static void RpOffline(ResponseHandler callback);
  static void RpOfflineAd(const std::string& ad_source, const std::string& network_id, double worth,
                          ResponseHandler callback);
  static void CustomSignInfo(ResponseHandler callback);
  static void CustomSignApply(int32_t order, ResponseHandler callback);
  static void SpinInfo(ResponseHandler callback);
  static void SpinPlay(const std::string& ad_source, const std::string& network_id, double worth,
                       ResponseHandler callback);
  static void SeckillInfo(ResponseHandler callback);
  static void SeckillRegister(ResponseHandler callback);
  static void SeckillRegister(const std::string& ad_source, const std::string& network_id, double worth,
                              ResponseHandler callback);
  // `choose` empty means none was given: "1" is sent.
  static void SeckillClaim(const std::string& ad_source, const std::string& network_id, double worth,
                           const std::string& choose, ResponseHandler callback);

  // ---- activities ----
  static void GetBlinkBoxInfo(ResponseHandler callback);
  static void BlindBoxClaim(const std::string& ad_source, const std::string& network_id, double worth,
                            ResponseHandler callback);
  static void BlindBoxHistory(ResponseHandler callback);
  static void GetInviteRankMineInfo(ResponseHandler callback);
  static void GetInviteRankList(int32_t page, int32_t type, bool today, ResponseHandler callback);
  static void GetInviteRankConfig(ResponseHandler callback);
  static void InviteInfo(ResponseHandler callback);
  static void InviteRedeem(int32_t id, ResponseHandler callback);
  static void InviteSmallTask(int32_t id, ResponseHandler callback);
  static void InviteLargeTask(ResponseHandler callback);
  static void InviteRedeemHistory(ResponseHandler callback);
  static void InviteCashHistory(ResponseHandler callback);
  static void ChipsBoxClaim(ResponseHandler callback);
  static void ChipsBoxKey(ResponseHandler callback);
  static void ChipsBoxKey20(ResponseHandler callback);
  static void OnlineSmall(ResponseHandler callback);
  static void TaskClaim(int32_t order, int32_t level, ResponseHandler callback);
  static void TaskClaim(int32_t order, int32_t level, const std::string& ad_source, const std::string& network_id,
                        double worth, ResponseHandler callback);
  static void TaskRedeem(int32_t order, ResponseHandler callback);
  static void FinalTarget(ResponseHandler callback);

  // ---- reports whose answer is not read ----
  static void CustomAd(const std::string& ad_source, const std::string& network_id, double worth,
                       const std::string& type);
  static void AntiFraud(const std::string& type, const std::string& token);
  static void SupportIds();

 private:
  enum class Auth { Stored, Empty };
  enum class Extras { None, Verification };
  // Common parameters, optional verification, signature, headers, send.
  static void Send(const std::string& path, const std::string& method, wire::ParamMap params,
                   const std::string& authorization, std::optional<wire::ParamMap> headers, Extras extras,
                   ResponseHandler callback);
  static void Call(const std::string& path, wire::ParamMap params, Extras extras, ResponseHandler callback);
  static wire::ParamMap LoginParams();
};
