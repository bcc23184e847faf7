#include "client/startup/sdk_manager.h"

#include "client/ads/advertising_manager.h"
#include "client/startup/ranger_app_log_sdk.h"

namespace {

bool isInit = false;

}  // namespace

void SdkManager::Init() {
  if (isInit) return;
  isInit = true;
  RangerAppLogSdk::Init();
  AdvertisingManager::Instance()->Init();
}

void SdkManager::TrackEvent(const std::string& name) { RangerAppLogSdk::TrackEvent(name); }

bool SdkManager::IsRewardedVideoReady() { return AdvertisingManager::Instance()->IsRewardedVideoReady(); }

void SdkManager::ShowRewardedVideo(const std::string& type) { AdvertisingManager::Instance()->ShowRewardedVideo(type); }

bool SdkManager::IsInterstitialReady(bool full) { return AdvertisingManager::Instance()->IsInterstitialReady(full); }

void SdkManager::ShowInterstitial(const std::string& type, bool full) {
  AdvertisingManager::Instance()->ShowInterstitial(type, full);
}
