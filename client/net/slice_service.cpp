/*
 * Builds, signs and sends the requests to the game server. An endpoint method fills its own
 * parameters and goes through Call, which uses the stored authorization for both signature and
 * header, or, for the logins and the upgrade check, straight to Send. Send adds the common
 * parameters, the verification point if asked for, and the signature, then starts the request
 * through Networking::Proxy. Nothing is returned to the caller: the answer reaches the handler
 * passed along, or ApiService::logAction for the reports at the end. Settings, player identity and
 * ad details are read from other classes while the request is being built.
 */
#include "client/net/slice_service.h"

#include "client/config/constants.h"
#include "client/net/ad_extras.h"
#include "client/net/api_manager.h"
#include "client/net/api_service.h"
#include "client/net/wire/deployment_settings.h"
#include "client/net/wire/request_signer.h"
#include "client/player/local_player.h"
#include "client/startup/utils.h"
#include "client/util/number_format.h"
#include "client/util/time_utils.h"

namespace {

// Takes 64 bits so that the int32_t arguments and the click count share one conversion without
// narrowing. The text has no padding or grouping: 1200 becomes "1200" and -3 becomes "-3".
std::string Decimal(int64_t value) { return std::to_string(value); }

}  // namespace

// Returns a copy, so a string already fetched does not follow a later change of the settings; the
// next request does.
std::string SliceService::BASE_URL() { return wire::DeploymentSettings::Current().gameServerBaseUrl; }

std::string SliceService::AUTH_KEY() { return wire::DeploymentSettings::Current().authKey; }

// The timestamp is taken here, while the request is being built, so a request built again through
// Send carries a new one. This must run before ServerSignature, which works on the map as it
// stands.
void SliceService::ServerCommonParams(wire::ParamMap& params) {
  wire::RequestSigner::AddServerCommonParams(params, Utils::GetBundleId(), TimeUtils::GetTimeStamp(),
                                             Utils::GetVersionCode(), LocalPlayer::GetUdid());
}

void SliceService::VerificationCommonParams(wire::ParamMap& params) {
  // Extras::Verification is therefore a request, not a guarantee: ApiManager decides, and when it
  // needs no verification the map is left untouched and the call still goes out.
  if (!ApiManager::NeedVerification()) return;
  wire::RequestSigner::AddVerificationParams(params, ApiManager::GetVerificationX(), ApiManager::GetVerificationY());
}

void SliceService::ServerSignature(const std::string& authorization, wire::ParamMap& params) {
  wire::RequestSigner::ServerSignature(authorization, params, AUTH_KEY());
}

wire::ParamMap SliceService::Headers(const std::string& authorization) {
  wire::ParamMap headers;
  // The key is set even when the authorization is empty, which gives a header with an empty value.
  // To send no header map at all, a caller passes std::nullopt to Send instead.
  headers["authorization"] = authorization;
  return headers;
}

std::string SliceService::WorthText(double worth) {
  // Written as a negated comparison so that NaN also gives "0": every comparison with NaN is
  // false, while a test for worth <= 0 would let it through to the formatter. For example, -0.5
  // and 0 both give "0", and 0.25 is formatted.
  if (!(worth > 0)) return "0";
  return NumberFormat::General(worth);
}

void SliceService::AdParams(wire::ParamMap& params, const std::string& ad_source, const std::string& network_id,
                            double worth) {
  params["ad_source"] = ad_source;
  params["network_id"] = network_id;
  // The extra id and the click count are not arguments: they come from AdExtras at this moment.
  // Build the parameters while AdExtras still describes the video being reported, or the request
  // mixes one video's source and worth with another's clicks.
  params["network_extra_id"] = AdExtras::GetVideoExtra();
  params["network_click"] = Decimal(AdExtras::GetClickTimes());
  params["network_worth"] = WorthText(worth);
}

void SliceService::AdParamsWorthFirst(wire::ParamMap& params, const std::string& ad_source,
                                      const std::string& network_id, double worth) {
  // The same five keys and values as AdParams; just the order in which they are set differs. Keep
  // a field added to one in step with the other.
  params["ad_source"] = ad_source;
  params["network_id"] = network_id;
  params["network_worth"] = WorthText(worth);
  params["network_extra_id"] = AdExtras::GetVideoExtra();
  params["network_click"] = Decimal(AdExtras::GetClickTimes());
}

// Shared by the guest, automatic and day-change logins. WeixinLogin sets the same four fields
// itself, after its code, so a new login field has to be added in both places.
wire::ParamMap SliceService::LoginParams() {
  wire::ParamMap params;
  params["timezone"] = Utils::GetTimeZone();
  params["source"] = Constants::isource;
  params["language"] = Utils::GetLanguage();
  params["device_info"] = Utils::GetDeviceInfo();
  return params;
}

void SliceService::Send(const std::string& path, const std::string& method, wire::ParamMap params,
                        const std::string& authorization, std::optional<wire::ParamMap> headers, Extras extras,
                        ResponseHandler callback) {
  // The order of these three steps matters. The signature is computed from the map, so the common
  // parameters and the verification point must already be in it; a parameter added or changed
  // after ServerSignature would not be covered by it.
  ServerCommonParams(params);
  if (extras == Extras::Verification) VerificationCommonParams(params);
  ServerSignature(authorization, params);
  // Proxy is given the address and the retry and timeout settings and returns something callable,
  // which is called at once with the request itself. The map is moved from here on, so nothing may
  // read params after this statement.
  Networking::Proxy(BASE_URL(), path, method, kRetryTimes, kRetryInterval, kTimeout)(
      std::move(params), std::move(headers), std::move(callback));
}

void SliceService::Call(const std::string& path, wire::ParamMap params, Extras extras, ResponseHandler callback) {
  // Fetched once and kept, so the signature and the header carry the same value. Two separate
  // reads could differ if a login replaced the stored authorization in between.
  const std::string authorization = LocalPlayer::GetAuthorization();
  Send(path, "post", std::move(params), authorization, Headers(authorization), extras, std::move(callback));
}

// ---- logins and start-up ----

void SliceService::UpgradeCheck(ResponseHandler callback) {
  // Goes out as "get", where the other endpoints here use "post". It does not look at the stored
  // authorization: the signature is made with an empty string and the header is present but empty,
  // so it can run before any login.
  Send("api/upgrade/check", "get", {}, "", Headers(""), Extras::None, std::move(callback));
}

void SliceService::GuestLogin(ResponseHandler callback) {
  // Signed with an empty authorization like the upgrade check, but with no header map instead of
  // an empty header.
  Send("api/user/guest", "post", LoginParams(), "", std::nullopt, Extras::None, std::move(callback));
}

void SliceService::WeixinLogin(const std::string& code, ResponseHandler callback) {
  wire::ParamMap params;
  // The caller supplies the code; the rest describes this installation. As in GuestLogin, no
  // stored authorization is used, even if there is one.
  params["code"] = code;
  params["source"] = Constants::isource;
  params["timezone"] = Utils::GetTimeZone();
  params["language"] = Utils::GetLanguage();
  params["device_info"] = Utils::GetDeviceInfo();
  Send("api/user/weixin", "post", std::move(params), "", std::nullopt, Extras::None, std::move(callback));
}

void SliceService::AutoLogin(const std::string& authorization, ResponseHandler callback) {
  // Uses the authorization it is given, not the stored one, for both signature and header, so the
  // caller can log in with a value that LocalPlayer does not hold.
  Send("api/user/auto_login", "post", LoginParams(), authorization, Headers(authorization), Extras::None,
       std::move(callback));
}

void SliceService::PassDayLogin(ResponseHandler callback) {
  // Sends the same fields as AutoLogin to a different path, and reads the stored authorization
  // itself. It has no guest fallback: with nothing stored, the request goes out with an empty
  // authorization.
  const std::string authorization = LocalPlayer::GetAuthorization();
  Send("api/user/auto_login_passday", "post", LoginParams(), authorization, Headers(authorization), Extras::None,
       std::move(callback));
}

void SliceService::Login(ResponseHandler callback) {
  const std::string authorization = LocalPlayer::GetAuthorization();
  // A stored authorization leads to the automatic login, an empty one to a guest login. The choice
  // is made once, before sending: a refused automatic login is not followed by a guest login here,
  // so the handler has to deal with that.
  if (!authorization.empty()) {
    AutoLogin(authorization, std::move(callback));
  } else {
    GuestLogin(std::move(callback));
  }
}

// Goes through Call, so it is sent with whatever authorization LocalPlayer holds at that moment,
// even an empty one.
void SliceService::GetConfigs(ResponseHandler callback) { Call("api/configs", {}, Extras::None, std::move(callback)); }

// ---- level loop ----

#define LUNAVEO_AD_CALL(Name, path)                                                                   \
  void SliceService::Name(const std::string& ad_source, const std::string& network_id, double worth, \
                          ResponseHandler callback) {                                                 \
    wire::ParamMap params;                                                                            \
    AdParams(params, ad_source, network_id, worth);                                                   \
    Call(path, std::move(params), Extras::Verification, std::move(callback));                         \
  }

// For endpoints without parameters of their own: the empty map still receives the common
// parameters and the signature in Send. Using one name with both macros, as Sign and
// SeckillRegister do, gives two overloads on the same path; the one with ad arguments adds the ad
// fields and asks for verification.
#define LUNAVEO_PLAIN_CALL(Name, path) \
  void SliceService::Name(ResponseHandler callback) { Call(path, {}, Extras::None, std::move(callback)); }

LUNAVEO_AD_CALL(LifeAd, "api/life/ad")
LUNAVEO_PLAIN_CALL(GameStart, "api/game/start")

void SliceService::GamePlay(int32_t level, int32_t position, const std::string& cut, int32_t fixed_position,
                            const std::string& fixed_cut, ResponseHandler callback) {
  // Numbers travel as decimal text, while cut and fixed_cut are passed on exactly as given, with
  // no check here. Level 12 at position 3 is sent as "12" and "3".
  wire::ParamMap params;
  params["level"] = Decimal(level);
  params["position"] = Decimal(position);
  params["cut"] = cut;
  params["fixed_position"] = Decimal(fixed_position);
  params["fixed_cut"] = fixed_cut;
  Call("api/game/play", std::move(params), Extras::None, std::move(callback));
}

LUNAVEO_AD_CALL(AutoAd, "api/game/auto_ad")
LUNAVEO_PLAIN_CALL(AutoFree, "api/game/auto_free")

// ---- rewards ----

LUNAVEO_PLAIN_CALL(Sign, "api/sign/sign")
LUNAVEO_AD_CALL(Sign, "api/sign/sign")
LUNAVEO_PLAIN_CALL(CashInfo, "api/cash/info")

void SliceService::CashApply(int32_t cash_id, ResponseHandler callback) {
  wire::ParamMap params;
  params["cash_id"] = Decimal(cash_id);
  Call("api/cash/apply", std::move(params), Extras::None, std::move(callback));
}

LUNAVEO_PLAIN_CALL(CashHistory, "api/cash/history")
LUNAVEO_PLAIN_CALL(RedeemInfo, "api/redeem/info")
LUNAVEO_PLAIN_CALL(RedeemApply, "api/redeem/apply")

void SliceService::Redeem(int32_t order, const std::string& ad_source, const std::string& network_id, double worth,
                          ResponseHandler callback) {
  wire::ParamMap params;
  // The order is set before the ad fields here, while the ad form of TaskClaim sets it after them.
  params["order"] = Decimal(order);
  AdParams(params, ad_source, network_id, worth);
  Call("api/redeem/redeem", std::move(params), Extras::Verification, std::move(callback));
}

LUNAVEO_AD_CALL(RpScoreClaim, "api/rp_score/claim")
LUNAVEO_AD_CALL(PacketLarger, "api/packet/large")
LUNAVEO_AD_CALL(PacketNormal, "api/packet/normal")
LUNAVEO_AD_CALL(GameAdEnd, "api/game/end_ad")
LUNAVEO_PLAIN_CALL(RpOffline, "api/rp_offline/claim_no_ad")
LUNAVEO_AD_CALL(RpOfflineAd, "api/rp_offline/claim_ad")
LUNAVEO_PLAIN_CALL(CustomSignInfo, "api/custom_sign/info")

void SliceService::CustomSignApply(int32_t order, ResponseHandler callback) {
  wire::ParamMap params;
  params["order"] = Decimal(order);
  Call("api/custom_sign/apply", std::move(params), Extras::None, std::move(callback));
}

LUNAVEO_PLAIN_CALL(SpinInfo, "api/spin/info")
LUNAVEO_AD_CALL(SpinPlay, "api/spin/play")
LUNAVEO_PLAIN_CALL(SeckillInfo, "api/custom_seckill/info")
LUNAVEO_PLAIN_CALL(SeckillRegister, "api/custom_seckill/register")
LUNAVEO_AD_CALL(SeckillRegister, "api/custom_seckill/register")

void SliceService::SeckillClaim(const std::string& ad_source, const std::string& network_id, double worth,
                                const std::string& choose, ResponseHandler callback) {
  wire::ParamMap params;
  AdParamsWorthFirst(params, ad_source, network_id, worth);
  // The fallback concerns the empty string alone; a choice such as "3" goes out unchanged and is
  // not checked against the choices on offer.
  params["choose"] = choose.empty() ? "1" : choose;
  Call("api/custom_seckill/claim", std::move(params), Extras::Verification, std::move(callback));
}

// ---- activities ----

LUNAVEO_PLAIN_CALL(GetBlinkBoxInfo, "api/custom_mystery/info")

void SliceService::BlindBoxClaim(const std::string& ad_source, const std::string& network_id, double worth,
                                 ResponseHandler callback) {
  wire::ParamMap params;
  AdParamsWorthFirst(params, ad_source, network_id, worth);
  Call("api/custom_mystery/claim", std::move(params), Extras::Verification, std::move(callback));
}

LUNAVEO_PLAIN_CALL(BlindBoxHistory, "api/custom_mystery/history")
LUNAVEO_PLAIN_CALL(GetInviteRankMineInfo, "api/custom_rank/info")

void SliceService::GetInviteRankList(int32_t page, int32_t type, bool today, ResponseHandler callback) {
  wire::ParamMap params;
  params["page"] = Decimal(page);
  // Zero means "point" and every other value, negative ones included, means "invite". A third list
  // type would need its own case here, or it would be sent as "invite".
  params["type"] = type != 0 ? "invite" : "point";
  params["is_today"] = today ? "1" : "0";
  Call("api/custom_rank/list", std::move(params), Extras::None, std::move(callback));
}

LUNAVEO_PLAIN_CALL(GetInviteRankConfig, "api/custom_rank/configs")
LUNAVEO_PLAIN_CALL(InviteInfo, "api/custom_invite/info")

void SliceService::InviteRedeem(int32_t id, ResponseHandler callback) {
  wire::ParamMap params;
  // The id goes out under the key "order", as in InviteSmallTask; renaming the key to match the
  // argument would change the request.
  params["order"] = Decimal(id);
  Call("api/custom_invite/redeem", std::move(params), Extras::None, std::move(callback));
}

void SliceService::InviteSmallTask(int32_t id, ResponseHandler callback) {
  wire::ParamMap params;
  params["order"] = Decimal(id);
  Call("api/custom_invite/small_task_claim", std::move(params), Extras::None, std::move(callback));
}

LUNAVEO_PLAIN_CALL(InviteLargeTask, "api/custom_invite/large_task_claim")
LUNAVEO_PLAIN_CALL(InviteRedeemHistory, "api/custom_invite/redeem_history")
LUNAVEO_PLAIN_CALL(InviteCashHistory, "api/custom_invite/cash_history")
LUNAVEO_PLAIN_CALL(ChipsBoxClaim, "api/chips_box/claim")
LUNAVEO_PLAIN_CALL(ChipsBoxKey, "api/chips_box/key")
LUNAVEO_PLAIN_CALL(ChipsBoxKey20, "api/chips_box/key20")
LUNAVEO_PLAIN_CALL(OnlineSmall, "api/online/small")

void SliceService::TaskClaim(int32_t order, int32_t level, ResponseHandler callback) {
  // Claims without a video: same path as the overload below, but with no ad fields and no
  // verification point.
  wire::ParamMap params;
  params["order"] = Decimal(order);
  params["level"] = Decimal(level);
  Call("api/task/claim", std::move(params), Extras::None, std::move(callback));
}

void SliceService::TaskClaim(int32_t order, int32_t level, const std::string& ad_source,
                             const std::string& network_id, double worth, ResponseHandler callback) {
  wire::ParamMap params;
  // This overload differs from the plain claim by these five fields and by Extras::Verification
  // below. The two belong together: a claim that reports a video also asks for the verification
  // point.
  AdParamsWorthFirst(params, ad_source, network_id, worth);
  params["order"] = Decimal(order);
  params["level"] = Decimal(level);
  Call("api/task/claim", std::move(params), Extras::Verification, std::move(callback));
}

void SliceService::TaskRedeem(int32_t order, ResponseHandler callback) {
  wire::ParamMap params;
  params["order"] = Decimal(order);
  Call("api/task/redeem", std::move(params), Extras::None, std::move(callback));
}

LUNAVEO_PLAIN_CALL(FinalTarget, "api/final_target/info")

#undef LUNAVEO_AD_CALL
#undef LUNAVEO_PLAIN_CALL

// ---- reports whose answer is not read ----

void SliceService::CustomAd(const std::string& ad_source, const std::string& network_id, double worth,
                            const std::string& type) {
  wire::ParamMap params;
  AdParams(params, ad_source, network_id, worth);
  params["type"] = type;
  // The handler is fixed, so the caller gets no sign of success or failure. Code that must wait
  // for the answer needs an endpoint that takes a callback.
  Call("api/ad/custom", std::move(params), Extras::Verification, ApiService::logAction);
}

void SliceService::AntiFraud(const std::string& type, const std::string& token) {
  wire::ParamMap params;
  params["type"] = type;
  params["token"] = token;
  Call("api/anti/fraud", std::move(params), Extras::None, ApiService::logAction);
}

void SliceService::SupportIds() {
  // Both identifiers come from Utils at the time of the call, so it takes no arguments; call it
  // once Utils can supply them.
  wire::ParamMap params;
  // The desktop build has no engine device identifier apart from the stored device id.
  params["idfa"] = Utils::GetUUID();
  params["appsflyer_id"] = Utils::GetOaid();
  Call("api/support/idfa_appsflyer_id", std::move(params), Extras::None, ApiService::logAction);
}
