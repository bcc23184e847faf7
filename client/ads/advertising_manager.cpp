#include "client/ads/advertising_manager.h"

#include "client/ads/top_on_advertising.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"

namespace {
engine::Ref<AdvertisingManager> gInstance;
}  // namespace

AdvertisingManager* AdvertisingManager::Instance() {
  if (AdvertisingManager* live = gInstance.Get()) return live;
  engine::GameObject* go = engine::GameObject::Create(kObjectName);
  engine::DontDestroyOnLoad(go);
  gInstance = engine::Ref<AdvertisingManager>(go->AddComponent<TopOnAdvertising>());
  return gInstance.Get();
}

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

void AdvertisingManager::LoadAdUnits(const AdUnits& units) {
  if (!units.video.empty()) LoadRewardedVideo(units.video);
  if (!units.inter.empty()) LoadInterstitial(units.inter, false);
  if (!units.interFull.empty()) LoadInterstitial(units.interFull, true);
  if (!units.native.empty()) LoadNative(units.native);
}
