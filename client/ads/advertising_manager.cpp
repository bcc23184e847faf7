/*
 * Creates the shared ad service on demand and forwards start-up ad calls to it. The hook's lambdas
 * look up Instance() at each call, so installing the hook creates nothing, and a call after the
 * service was destroyed reaches a newly built one.
 */
#include "client/ads/advertising_manager.h"

#include "client/ads/top_on_advertising.h"
#include "client/startup/ad_service_hook.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"

namespace {
// Holds a watched reference, so a destroyed service reads as null here instead of leaving a stale
// pointer.
engine::Ref<AdvertisingManager> gInstance;
}  // namespace

AdvertisingManager* AdvertisingManager::Instance() {
  if (AdvertisingManager* live = gInstance.Get()) return live;
  engine::GameObject* go = engine::GameObject::Create(kObjectName);
  engine::DontDestroyOnLoad(go);
  gInstance = engine::Ref<AdvertisingManager>(go->AddComponent<TopOnAdvertising>());
  return gInstance.Get();
}

// Code 8 gives "topon_gdt", while an unlisted code such as 7 gives "topon_NONE". UIAdBase compares
// against that last text when it raises a video's worth, so the spelling must stay the same in
// both places.
std::string AdvertisingManager::GetAdSource(int code) {
  switch (code) {
    case 6: return "topon_mintegral";
    case 8: return "topon_gdt";
    case 15: return "topon_bytedance";
    case 22: return "topon_baidu";
    case 28: return "topon_kuaishou";
    case 29: return "topon_sigmob";
    default: return "topon_NONE";
  }
}

void AdvertisingManager::InstallServiceHook() {
  AdServiceHook hook;
  hook.init = []() { Instance()->Init(); };
  hook.loadRewardedVideo = [](const std::string& unit) { Instance()->LoadRewardedVideo(unit); };
  hook.loadInterstitial = [](const std::string& unit, bool full) { Instance()->LoadInterstitial(unit, full); };
  hook.loadNative = [](const std::string& unit) { Instance()->LoadNative(unit); };
  hook.isRewardedVideoReady = []() { return Instance()->IsRewardedVideoReady(); };
  hook.showRewardedVideo = [](const std::string& type) { Instance()->ShowRewardedVideo(type); };
  hook.isInterstitialReady = [](bool full) { return Instance()->IsInterstitialReady(full); };
  hook.showInterstitial = [](const std::string& type, bool full) { Instance()->ShowInterstitial(type, full); };
  hook.runActionInMainThread = [](std::function<void()> action) { Instance()->RunActionInMainThread(std::move(action)); };
  AdServiceHook::Install(std::move(hook));
}
