// ApiService: reports to the report server (device, login, A/B groups, ad revenue, clicks and
// shows). Fire and forget: nobody waits for an answer, failures are silent, and only the
// ad-worth answer is read, to pass the player's current worth on to attribution.
#pragma once

#include "client/net/networking.h"

#include <functional>
#include <optional>
#include <string>

class ApiService {
 public:
  static constexpr float kRetryInterval = 1.0f;
  static constexpr int kTimeout = 15;
  // Store keys.
  static constexpr const char* kFirstLoginKey = "app_first_login";
  static constexpr const char* kABPrefix = "ab_";
  static constexpr const char* kABCountKey = "ab_test_no";

  static std::string ATTRIBUTION_BASE_URL();
  static std::string ATTRIBUTION_APP_KEY();
  static std::string ATTRIBUTION_SECRET_KEY();

  // Ignores the answer.
  static void logAction(const Response& response);
  // Reads {"status":"1","data":{"worth":...}} and hands the worth to attribution.
  static void worthAction(const Response& response);
  // Where worthAction sends the worth (the attribution SDK's worth tracking).
  static void SetWorthTracker(std::function<void(double worth)> tracker);

  static void CommonParams(wire::ParamMap& params);
  static void Signature(wire::ParamMap& params);

  static void ReportLogin(const std::string& user_id);
  static void ReportDevice(const std::string& user_id);
  static void ReportABTest(const std::string& test_name, const std::string& test_group);
  using Text = std::optional<std::string>;  // none: the caller had no value
  static void ReportRewardedVideoWorth(const Text& ad_source, const Text& network_id, double revenue,
                                       const Text& type = std::nullopt);
  static void ReportInterstitialWorth(const Text& ad_source, const Text& network_id, double revenue,
                                      const Text& type = std::nullopt);
  static void ReportNativeWorth(const Text& ad_source, const Text& network_id, double revenue,
                                const Text& type = std::nullopt);
  static void ReportRewardedVideoClick(const Text& ad_source, const Text& network_id, double revenue,
                                       const Text& type = std::nullopt);
  static void ReportInterstitialClick(const Text& ad_source, const Text& network_id, double revenue,
                                      const Text& type = std::nullopt);
  static void ReportNativeClick(const Text& ad_source, const Text& network_id, double revenue,
                                const Text& type = std::nullopt);
  static void ReportAdShow(const Text& content);

 private:
  static void Send(const std::string& path, wire::ParamMap params, ResponseHandler handler);
  static wire::ParamMap AdParams(const Text& ad_source, const Text& network_id, double revenue);
  // An ad report of one kind: the ad parameters, "type" (the kind's own unless given) and nothing else.
  static void SendAdReport(const std::string& path, const Text& ad_source, const Text& network_id, double revenue,
                           const Text& type, const char* defaultType, ResponseHandler handler);
};
