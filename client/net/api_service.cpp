/*
 * Builds parameter maps for the report server and posts them. Each report method fills its own
 * fields and ends in Send, which adds the common parameters, signs the map and hands it to the
 * transport. Answers go to logAction, which drops them, or, for ad worth, to worthAction, which
 * passes the number to the registered tracker. Flags in the key-value store keep the device report
 * and the A/B reports from being repeated, and they are set before the report leaves.
 */
#include "client/net/api_service.h"

#include "client/config/constants.h"
#include "client/net/ad_extras.h"
#include "client/net/wire/deployment_settings.h"
#include "client/net/wire/digest.h"
#include "client/net/wire/request_signer.h"
#include "client/startup/utils.h"
#include "client/util/convert_utils.h"
#include "client/util/number_format.h"
#include "client/util/time_utils.h"
#include "engine/storage/key_value_store.h"

#include <nlohmann/json.hpp>

namespace {

// Empty until SetWorthTracker is called; a worth that arrives before then is dropped.
std::function<void(double)> sWorthTracker;

// The two device reports are worth a couple of transport retries; the ad reports are not.
int RetriesFor(const std::string& path) { return path == "api/login" || path == "api/device" ? 2 : 0; }

std::string Revenue(double revenue) { return NumberFormat::General(revenue); }

}  // namespace

// The three settings are read from Current() on every call and not cached here.
std::string ApiService::ATTRIBUTION_BASE_URL() { return wire::DeploymentSettings::Current().reportServerBaseUrl; }
std::string ApiService::ATTRIBUTION_APP_KEY() { return wire::DeploymentSettings::Current().attributionAppKey; }
std::string ApiService::ATTRIBUTION_SECRET_KEY() {
  return wire::DeploymentSettings::Current().attributionSecretKey;
}

void ApiService::logAction(const Response&) {}

void ApiService::worthAction(const Response& response) {
  if (!response.Successful || !response.ResponseBody) return;
  try {
    // With exceptions turned off, malformed text gives a discarded value, which fails is_object()
    // and ends the method quietly.
    auto json = nlohmann::json::parse(*response.ResponseBody, nullptr, false);
    if (!json.is_object() || !json.contains("status")) return;
    const auto& status = json["status"];
    // Accepts the status as text or as a number: "1" and 1 both become "1", while 1.0 dumps as
    // "1.0" and is refused.
    const std::string statusText = status.is_string() ? status.get<std::string>() : status.dump();
    if (statusText != "1") return;
    if (!json.contains("data") || !json["data"].is_object() || !json["data"].contains("worth")) return;
    const auto& worthJson = json["data"]["worth"];
    double worth = 0;
    if (worthJson.is_number()) {
      worth = worthJson.get<double>();
    } else if (worthJson.is_string()) {
      const std::string text = worthJson.get<std::string>();
      // stod stops at the first character it cannot use, so the consumed length is compared with
      // the whole text: "12.5" uses 4 of 4 and passes, "12.5x" uses 4 of 5 and is dropped. Text
      // with no leading number, or one out of range, throws and lands in the catch below.
      size_t used = 0;
      worth = std::stod(text, &used);
      if (used != text.size()) return;
    } else {
      return;
    }
    if (sWorthTracker) sWorthTracker(worth);
  } catch (const std::exception&) {
    // A worth answer the report server garbled is simply not tracked.
  }
}

// Replaces the previous tracker; an empty function turns tracking off.
void ApiService::SetWorthTracker(std::function<void(double)> tracker) { sWorthTracker = std::move(tracker); }

void ApiService::CommonParams(wire::ParamMap& params) {
  wire::RequestSigner::AddReportCommonParams(params, Utils::GetBundleId(), TimeUtils::GetTimeStamp(),
                                             Utils::GetVersionCode(), ConvertUtils::GetRandomString());
}

void ApiService::Signature(wire::ParamMap& params) {
  wire::RequestSigner::ReportSignature(params, ATTRIBUTION_APP_KEY(), ATTRIBUTION_SECRET_KEY());
}

// Takes the map by value, since it adds to it before passing it on.
void ApiService::Send(const std::string& path, wire::ParamMap params, ResponseHandler handler) {
  CommonParams(params);
  // Must follow CommonParams, so that the signer is given the complete map. Any new parameter has
  // to be in place before this call.
  Signature(params);
  Networking::Proxy(ATTRIBUTION_BASE_URL(), path, "post", RetriesFor(path), kRetryInterval, kTimeout)(
      std::move(params), std::nullopt, std::move(handler));
}

void ApiService::ReportLogin(const std::string& user_id) {
  // The id is captured by copy because the task may run after the caller's string is gone.
  Networking::RunAsync(nullptr, [user_id] {
    wire::ParamMap params;
    params["af_id"] = Utils::GetAppFlyerID();
    params["idfa"] = Utils::GetIDFA();
    params["timezone"] = Utils::GetTimeZone();
    params["user_id"] = user_id;
    params["oaid"] = Utils::GetOaid();
    Send("api/login", std::move(params), &ApiService::logAction);
  });
}

// Sends until a real user id has been reported once. Calls with "0", "0", "42", "42" send three
// reports: the "0" calls leave the flag unset, the first "42" sets it, and the last call returns
// early.
void ApiService::ReportDevice(const std::string& user_id) {
  auto& store = engine::KeyValueStore::Instance();
  if (store.GetInt(kFirstLoginKey, 0) == 1) return;
  // Marked before sending: a lost report is not repeated once a real user was seen.
  if (user_id != "0") store.SetInt(kFirstLoginKey, 1);
  Networking::RunAsync(nullptr, [user_id] {
    wire::ParamMap params;
    params["af_id"] = Utils::GetAppFlyerID();
    params["idfa"] = Utils::GetIDFA();
    params["timezone"] = Utils::GetTimeZone();
    params["user_id"] = user_id;
    params["oaid"] = Utils::GetOaid();
    params["media_source"] = Constants::isource;
    params["mac"] = Utils::GetMacAddress();
    params["imei"] = Utils::GetImei();
    params["android_id"] = Utils::GetAndroidId();
    params["device_info"] = wire::Digest::Base64Encode(Utils::GetDeviceInfo());
    Send("api/device", std::move(params), &ApiService::logAction);
  });
}

void ApiService::ReportABTest(const std::string& test_name, const std::string& test_group) {
  auto& store = engine::KeyValueStore::Instance();
  // The flag depends on the test name alone, so a later change of group for the same test is not
  // reported.
  const std::string key = kABPrefix + test_name;
  if (store.GetInt(key, 0) == 1) return;
  store.SetInt(key, 1);
  // Numbers the tests in the order they are first reported on this device: the first gets 1, the
  // next different one 2. The new count is stored before sending, so a lost report still uses up
  // its number.
  const int64_t number = store.GetInt(kABCountKey, 0) + 1;
  store.SetInt(kABCountKey, number);
  wire::ParamMap params;
  params["af_id"] = Utils::GetAppFlyerID();
  params["test_no"] = std::to_string(number);
  params["test_name"] = test_name;
  params["test_group"] = test_group;
  params["test_group_name"] = test_name + "_" + test_group;
  Send("api/ab_test_tag", std::move(params), &ApiService::logAction);
}

// Placeholders stand in only for an absent value; an empty string that was passed in is sent as it
// is.
wire::ParamMap ApiService::AdParams(const Text& ad_source, const Text& network_id, double revenue) {
  wire::ParamMap params;
  params["af_id"] = Utils::GetAppFlyerID();
  params["network_id"] = network_id.value_or("network_id_empty");
  params["ad_source"] = ad_source.value_or("ad_source_empty");
  params["revenue"] = Revenue(revenue);
  return params;
}

void ApiService::ReportRewardedVideoWorth(const Text& ad_source, const Text& network_id, double revenue,
                                          const Text& type) {
  wire::ParamMap params = AdParams(ad_source, network_id, revenue);
  // This extra field is why the method does not use SendAdReport: it has to be in the map before
  // Send signs it.
  params["extra_id"] = AdExtras::GetVideoExtra();
  params["type"] = type.value_or("1");
  Send("api/ad_worth", std::move(params), &ApiService::worthAction);
}

void ApiService::ReportInterstitialWorth(const Text& ad_source, const Text& network_id, double revenue,
                                         const Text& type) {
  // The default type tells the ad kinds apart on the shared path: "1" rewarded video, "2"
  // interstitial, "3" native. The click reports use the same numbers.
  SendAdReport("api/ad_worth", ad_source, network_id, revenue, type, "2", &ApiService::worthAction);
}

void ApiService::ReportNativeWorth(const Text& ad_source, const Text& network_id, double revenue,
                                   const Text& type) {
  SendAdReport("api/ad_worth", ad_source, network_id, revenue, type, "3", &ApiService::worthAction);
}

void ApiService::ReportRewardedVideoClick(const Text& ad_source, const Text& network_id, double revenue,
                                          const Text& type) {
  // Clicks pass logAction, so their answers never reach the worth tracker.
  SendAdReport("api/ad_click", ad_source, network_id, revenue, type, "1", &ApiService::logAction);
}

void ApiService::ReportInterstitialClick(const Text& ad_source, const Text& network_id, double revenue,
                                         const Text& type) {
  SendAdReport("api/ad_click", ad_source, network_id, revenue, type, "2", &ApiService::logAction);
}

void ApiService::ReportNativeClick(const Text& ad_source, const Text& network_id, double revenue,
                                   const Text& type) {
  SendAdReport("api/ad_click", ad_source, network_id, revenue, type, "3", &ApiService::logAction);
}

void ApiService::SendAdReport(const std::string& path, const Text& ad_source, const Text& network_id, double revenue,
                              const Text& type, const char* defaultType, ResponseHandler handler) {
  wire::ParamMap params = AdParams(ad_source, network_id, revenue);
  params["type"] = type.value_or(defaultType);
  Send(path, std::move(params), std::move(handler));
}

void ApiService::ReportAdShow(const Text& content) {
  wire::ParamMap params;
  params["af_id"] = Utils::GetAppFlyerID();
  // Absent content is encoded as an empty string, so the "content" key is present in every report.
  params["content"] = wire::Digest::Base64Encode(content.value_or(""));
  Send("api/ad_show", std::move(params), &ApiService::logAction);
}
