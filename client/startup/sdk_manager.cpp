/*
 * Starts the SDKs in a fixed order once per run and forwards events and ad calls to whoever
 * handles them. The ad calls look up the hook each time, so an ad service installed later still
 * serves them, but its init runs from here only if it was installed before Init.
 */
#include "client/startup/sdk_manager.h"

#include "client/config/constants.h"
#include "client/startup/ad_service_hook.h"
#include "client/startup/ranger_app_log_sdk.h"
#include "engine/platform/crash_reporter.h"

namespace {

bool isInit = false;

}  // namespace

void SdkManager::Init() {
  if (isInit) return;
  isInit = true;
  // Comes first so that a crash while the other SDKs start can already be reported.
  engine::CrashReporter::Init(Constants::CRASH_REPORTER_APPID, false);
  // The push and second-analytics wrappers of the phone build start nothing.
  if (const auto& init = AdServiceHook::Current().init) init();
  RangerAppLogSdk::Init();
}

void SdkManager::TrackEvent(const std::string& name) { RangerAppLogSdk::TrackEvent(name); }

bool SdkManager::IsRewardedVideoReady() {
  const auto& ready = AdServiceHook::Current().isRewardedVideoReady;
  return ready && ready();
}

void SdkManager::ShowRewardedVideo(const std::string& type) {
  if (const auto& show = AdServiceHook::Current().showRewardedVideo) show(type);
}

bool SdkManager::IsInterstitialReady(bool full) {
  const auto& ready = AdServiceHook::Current().isInterstitialReady;
  return ready && ready(full);
}

void SdkManager::ShowInterstitial(const std::string& type, bool full) {
  if (const auto& show = AdServiceHook::Current().showInterstitial) show(type, full);
}

void SdkManager::ResetForTests() { isInit = false; }
