// AdMediationSdk: the ad-mediation SDK of this build, a simulator with the real SDK's call
// shapes (init with app id and key; rewarded video, interstitial and native express ads, each
// with load / readiness / show and listeners; a callback-info record per ad).
//
// Like the real SDK it works on a thread of its own and calls its listeners there, so the
// game must post whatever a callback does to the main thread. Its clock is the engine's real
// time, handed to the SDK thread at the start of every frame; on the virtual clock the frame
// waits until the SDK has delivered every callback due by then, so a scripted run repeats
// exactly and a video lasts its length of virtual time.
//
// What the ads do is scripted (AdScript): load latency, fill rate, failed loads, a viewer who
// closes early, clicks, network firms and a revenue range per firm.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/ad_script.h"
#include "engine/platform/ad_viewer.h"

namespace engine {

// What the SDK tells about one ad: the network that filled it and what it earned.
struct AdCallbackInfo {
  int32_t network_firm_id = 0;
  std::string adsource_id;
  double publisher_revenue = 0;
  std::string reward_custom_data;  // rewarded video only
  std::string placement_id;
  std::string adunit_format;       // "RewardedVideo", "Interstitial", "Native"
  // The whole record as JSON text.
  std::string callbackJson() const;
};

struct AdError {
  std::string code;
  std::string desc;
};

// Rewarded-video listener; every call arrives on the SDK thread.
class AdRewardVideoListener {
 public:
  virtual ~AdRewardVideoListener() = default;
  virtual void onRewardedVideoAdLoaded(const std::string& placementId) {}
  virtual void onRewardedVideoAdFailed(const std::string& placementId, const AdError& error) {}
  virtual void onRewardedVideoAdPlayStart(const AdCallbackInfo& info) {}
  virtual void onRewardedVideoAdPlayEnd(const AdCallbackInfo& info) {}
  virtual void onRewardedVideoAdPlayFailed(const AdError& error, const AdCallbackInfo& info) {}
  // `isReward`: the viewer watched long enough to earn the reward.
  virtual void onRewardedVideoAdClosed(const AdCallbackInfo& info, bool isReward) {}
  virtual void onRewardedVideoAdPlayClicked(const AdCallbackInfo& info) {}
  virtual void onReward(const AdCallbackInfo& info) {}
};

// Interstitial listener; every call arrives on the SDK thread.
class AdInterstitialListener {
 public:
  virtual ~AdInterstitialListener() = default;
  virtual void onInterstitialAdLoaded(const std::string& placementId) {}
  virtual void onInterstitialAdLoadFail(const std::string& placementId, const AdError& error) {}
  virtual void onInterstitialAdClicked(const AdCallbackInfo& info) {}
  virtual void onInterstitialAdShow(const AdCallbackInfo& info) {}
  virtual void onInterstitialAdClose(const AdCallbackInfo& info) {}
  virtual void onInterstitialAdVideoStart(const AdCallbackInfo& info) {}
  virtual void onInterstitialAdVideoEnd(const AdCallbackInfo& info) {}
  virtual void onInterstitialAdVideoError(const AdError& error) {}
  virtual void onInterstitialAdFailedToShow(const AdCallbackInfo& info) {}
};

// The native part's listener of the express native ad; calls arrive on the SDK thread.
class AdExpressNativeListener {
 public:
  virtual ~AdExpressNativeListener() = default;
  virtual void onAdImpressed(int32_t ad_source, const std::string& network_id, double revenue,
                             const std::string& type) {}
  virtual void onAdClicked(int32_t ad_source, const std::string& network_id, double revenue,
                           const std::string& type) {}
  virtual void onClosed() {}
};

class AdMediationSdk final : public Subsystem {
 public:
  explicit AdMediationSdk(Engine& engine);
  ~AdMediationSdk() override;

  // The running engine's SDK (started on first use).
  static AdMediationSdk& Instance();

  // ---- start-up ----
  void SetNetworkLogDebug(bool on);
  void Init(const std::string& appId, const std::string& appKey);
  bool initialised() const;
  bool debugLog() const;

  // ---- rewarded video ----
  // The listener must stay alive until it is replaced or cleared; clearing waits for a
  // callback that is running on the SDK thread.
  void SetRewardedVideoListener(AdRewardVideoListener* listener);
  void LoadRewardedVideo(const std::string& placementId, const std::map<std::string, std::string>& extra);
  bool IsRewardedVideoReady(const std::string& placementId) const;
  void ShowRewardedVideo(const std::string& placementId);

  // ---- interstitial ----
  void SetInterstitialListener(AdInterstitialListener* listener);
  void LoadInterstitial(const std::string& placementId, const std::map<std::string, std::string>& extra);
  bool IsInterstitialReady(const std::string& placementId) const;
  void ShowInterstitial(const std::string& placementId);

  // ---- native express (the native part's ExpressNative class) ----
  void loadExpressNative(const std::string& unitId, AdExpressNativeListener* listener);
  // Replaces the native listener without a load (null: none); waits for a running callback.
  void setExpressNativeListener(AdExpressNativeListener* listener);
  bool hasExpressNative() const;
  void showExpressNative(int32_t offset, const std::string& type);
  void hideExpressNative();
  bool expressNativeShowing() const;
  int32_t expressNativeOffset() const;

  // ---- the viewer ----
  // The full-screen ad on screen: "video", "interstitial" or empty.
  std::string showingKind() const;
  // Seconds of the full-screen ad left to watch (the window's countdown).
  double showingSecondsLeft() const;
  // The close button: before a video's end the viewer leaves without the reward.
  void CloseShowing();
  void ClickShowing();
  void CloseExpressNative();

  // ---- scripting ----
  void SetScript(const AdScript& script);
  AdScript script() const;
  // How many loads and shows the SDK was asked for, per placement (diagnostics and tests).
  int loadCount(const std::string& placementId) const;
  int showCount(const std::string& placementId) const;

  // Hands the SDK thread the time `now` (seconds of engine real time). With `wait`, returns
  // once every callback due by then has run.
  void AdvanceTo(double now, bool wait);
  // Blocks until every callback due by the last time handed over has run.
  void WaitIdle();
  // The full-screen ad as the player sees it.
  AdViewer& viewer() { return viewer_; }

 private:
  enum class Kind { Video, Interstitial };
  struct Slot {
    Kind kind = Kind::Video;
    bool loading = false;
    bool ready = false;
    int loads = 0;
    int shows = 0;
    uint64_t generation = 0;
    AdCallbackInfo info;
    std::map<std::string, std::string> extra;
  };
  struct Event {
    double due;
    uint64_t seq;
    std::function<void()> fn;
  };
  struct Showing {
    bool active = false;
    Kind kind = Kind::Video;
    std::string placement;
    AdCallbackInfo info;
    double start = 0;
    double length = 0;
    bool rewarded = false;
    uint64_t generation = 0;
  };

  void Run();
  void Schedule(double delay, std::function<void()> fn);  // state lock held
  void Load(Kind kind, const std::string& placementId, const std::map<std::string, std::string>& extra);
  AdCallbackInfo Draw(const std::string& placementId, const char* format);  // state lock held
  void FinishShowing(uint64_t generation, bool rewarded);                    // state lock held
  // The full-screen ad of the placement goes on screen; false, with its failure callback on
  // the way, when none is ready or one is already showing. State lock held.
  bool StartShowing(Kind kind, const std::string& placementId, double length);
  // The end of a watched ad: the reward (videos), then the viewer closes it. State lock held.
  void ScheduleEnd(uint64_t generation, double length);
  void ScheduleClicks(uint64_t generation, double length);                   // state lock held
  template <class L, class F>
  void Deliver(L* AdMediationSdk::*slot, F&& call);
  // A field read under the state lock, for the getters.
  template <class T>
  T Read(const T& field) const {
    std::lock_guard lock(mutex_);
    return field;
  }
  int SlotCount(const std::string& placementId, int Slot::*count) const;

  Engine& engine_;
  Engine::HookId hook_ = 0;
  Engine::HookId viewerHook_ = 0;
  AdViewer viewer_{*this};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  // Held while a listener runs, so clearing a listener waits for its running callback.
  std::recursive_mutex callbackMutex_;
  std::thread thread_;
  bool stop_ = false;
  bool running_ = false;
  double now_ = 0;
  uint64_t seq_ = 0;
  std::vector<Event> events_;  // a heap ordered by (due, seq)

  bool initialised_ = false;
  bool debugLog_ = false;
  AdScript script_;
  std::mt19937_64 rng_;
  std::map<std::string, Slot> slots_;
  Showing showing_;
  uint64_t showGeneration_ = 0;
  bool closeNextEarly_ = false;
  AdRewardVideoListener* videoListener_ = nullptr;
  AdInterstitialListener* interListener_ = nullptr;
  AdExpressNativeListener* nativeListener_ = nullptr;
  std::string nativeUnit_;
  bool nativeLoaded_ = false;
  bool nativeLoading_ = false;
  bool nativeShowing_ = false;
  int32_t nativeOffset_ = 0;
  std::string nativeType_;
  uint64_t nativeGeneration_ = 0;
};

}  // namespace engine
