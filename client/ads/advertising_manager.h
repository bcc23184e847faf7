// AdvertisingManager: the app's door to the ad-mediation SDK. The base answers "no ad" to
// everything; TopOnAdvertising is the one implementation, created as a persistent object the
// first time Instance() is read.
#pragma once

#include <functional>
#include <string>

#include "client/ads/native_closed_listener.h"
#include "engine/core/component.h"

class AdvertisingManager : public engine::Component {
 public:
  static constexpr const char* kObjectName = "AdvertisingManager";

  static AdvertisingManager* Instance();
  // The ad-source name of a network-firm code ("topon_NONE" for a code the game does not know).
  static std::string GetAdSource(int code);

  // Gives the start-up (SdkManager, the splash's ad units) its way to the service, which is
  // created on the first call through it.
  static void InstallServiceHook();

  virtual void Init() {}
  virtual void LoadRewardedVideo(const std::string& unitId) {}
  virtual std::string GetVideoExtra() { return {}; }
  virtual int GetClickTimes() { return 0; }
  virtual bool IsRewardedVideoReady() { return false; }
  virtual void ShowRewardedVideo(const std::string& type) {}
  virtual void LoadInterstitial(const std::string& unitId, bool full) {}
  virtual bool IsInterstitialReady(bool full) { return false; }
  virtual void ShowInterstitial(const std::string& type, bool full) {}
  virtual void ShowSplash(const std::string& unitId, float timeout) {}
  virtual void LoadNative(const std::string& unitId) {}
  virtual bool ShowNative(const std::string& type, NativeClosedListener* listener) { return false; }
  virtual void HideNative() {}
  virtual void OnNativeClosed(NativeClosedListener* listener) {}
  virtual void RunActionInMainThread(std::function<void()> action) {}
};
