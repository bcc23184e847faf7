/*
 * Loads, shows and reports rewarded videos, interstitials and native ads through the mediation
 * SDK. A callback arrives with references to the SDK's data, copies what it needs into a closure
 * and hands it to Post, which runs it on the main thread against the live service. There it
 * updates the state, sends the report and, for videos and interstitials, posts the closed event
 * that panels listen for. A load must come before a show, because loading records the placement id
 * and registers the listener.
 */
#include "client/ads/top_on_advertising.h"

#include "client/net/ad_extras.h"
#include "client/net/api_service.h"
#include "client/net/slice_service.h"
#include "client/player/local_player.h"
#include "client/startup/utils.h"
#include "client/ui/messenger.h"
#include "client/ui/plog.h"
#include "client/ui/toast.h"
#include "client/util/convert_utils.h"
#include "client/util/format_utils.h"
#include "client/config/constants.h"
#include "client/net/wire/deployment_settings.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scheduler.h"
#include "engine/core/screen.h"

namespace {
// These two event names must match the ones UIAdBase registers for, or its panels never hear that
// an ad closed.
constexpr const char* kVideoClosed = "onRewardedVideoClosed";
constexpr const char* kInterstitialClosed = "onInterstitialClosed";
constexpr const char* kVideoUnfinished = "广告未完成";

engine::AdMediationSdk& Sdk() { return engine::AdMediationSdk::Instance(); }
}  // namespace

// self_ has to be set first, because both closures copy it. After the service is gone they answer
// an empty text and 0 clicks.
void TopOnAdvertising::Awake() {
  self_ = engine::Ref<TopOnAdvertising>(this);
  AdExtras::SetSource([self = self_]() { return self ? self->GetVideoExtra() : std::string(); },
                      [self = self_]() { return self ? self->GetClickTimes() : 0; });
}

void TopOnAdvertising::OnDestroy() {
  // Clearing waits for a callback running on the SDK thread, so none outlives the service.
  if (engine::AdMediationSdk* sdk = engine::Engine::Current().FindSubsystem<engine::AdMediationSdk>()) {
    sdk->SetRewardedVideoListener(nullptr);
    sdk->SetInterstitialListener(nullptr);
    sdk->setExpressNativeListener(nullptr);
  }
  AdExtras::SetSource(nullptr, nullptr);
}

// The reference is resolved when the work runs, not when it is queued, so a service destroyed in
// between is noticed and the work is dropped.
void TopOnAdvertising::Post(std::function<void(TopOnAdvertising&)> work) const {
  engine::MainThread::Post([self = self_, work = std::move(work)]() {
    if (TopOnAdvertising* live = self.Get()) work(*live);
  });
}

// Unlike Post, this adds no check that the service still lives, so the action must itself guard
// whatever it captures.
void TopOnAdvertising::RunActionInMainThread(std::function<void()> action) {
  engine::MainThread::Post(std::move(action));
}

void TopOnAdvertising::Init() {
  const std::string& script = wire::DeploymentSettings::Current().adScript;
  if (!script.empty()) {
    try {
      // A script that FromJson rejects with invalid_argument is logged and skipped, and the SDK is
      // still initialised below.
      Sdk().SetScript(engine::AdScript::FromJson(script));
    } catch (const std::invalid_argument& e) {
      engine::Log::Error("the ads setting is not used: {}", e.what());
    }
  }
  Sdk().SetNetworkLogDebug(PLog::debug);
  Sdk().Init(Constants::TOPON_APPID, Constants::TOPON_APPKEY());
}

// ---- rewarded video ----

void TopOnAdvertising::LoadRewardedVideo(const std::string& unitId) {
  videoUnitId = unitId;
  Sdk().SetRewardedVideoListener(this);
  // The id is made only when none is waiting, so a retry after a failed load sends the same one.
  // It stays in use until playback starts and clears it.
  if (videoExtra.empty()) videoExtra = ConvertUtils::GetRandomString();
  // UserId joins two ids with an underscore: a user id of 12 and a second id of ab give "12_ab".
  Sdk().LoadRewardedVideo(unitId, {{"UserId", FormatUtils::Format("{0}_{1}", LocalPlayer::GetUserId(), Utils::GetAppFlyerID())},
                                   {"UserExtraData", videoExtra}});
}

bool TopOnAdvertising::IsRewardedVideoReady() {
  if (videoUnitId.empty()) return false;
  return Sdk().IsRewardedVideoReady(videoUnitId);
}

void TopOnAdvertising::ShowRewardedVideo(const std::string& type) {
  click_times = 0;
  videoType = type;
  Sdk().ShowRewardedVideo(videoUnitId);
}

// The placement is read when the delay ends, so if LoadRewardedVideo was given another unit
// meanwhile, the retry loads that newer one.
void TopOnAdvertising::ReloadVideoAfter(double seconds) {
  engine::Scheduler::Current().Delay(seconds, engine::TimeKind::Realtime, [self = self_]() {
    if (self) self->LoadRewardedVideo(self->videoUnitId);
  }, this);
}

void TopOnAdvertising::onRewardedVideoAdPlayStart(const engine::AdCallbackInfo& info) {
  Post([json = info.callbackJson()](TopOnAdvertising& s) {
    s.click_times = 0;
    // The order matters: the id of the playing video moves to currentVideoExtra, and videoExtra is
    // emptied before the next load so that the load makes a fresh one. With "a" waiting, "a"
    // becomes current and the new load carries "b". Loading first would send "a" again for the
    // next video.
    s.currentVideoExtra = s.videoExtra;
    s.videoExtra.clear();
    s.LoadRewardedVideo(s.videoUnitId);
    ApiService::ReportAdShow(json);
  });
}

void TopOnAdvertising::onRewardedVideoAdPlayClicked(const engine::AdCallbackInfo& info) {
  Post([info](TopOnAdvertising& s) {
    ++s.click_times;
    ApiService::ReportRewardedVideoClick(GetAdSource(info.network_firm_id), info.adsource_id, info.publisher_revenue,
                                         s.videoType);
  });
}

void TopOnAdvertising::onRewardedVideoAdClosed(const engine::AdCallbackInfo& info, bool isReward) {
  Post([info, isReward](TopOnAdvertising& s) {
    // An id that comes back with the close replaces the one remembered at play start; an empty one
    // leaves that in place.
    if (!info.reward_custom_data.empty()) s.currentVideoExtra = info.reward_custom_data;
    const std::string source = GetAdSource(info.network_firm_id);
    // Only a rewarded close is reported and announced to the panels; any other close ends in the
    // toast.
    if (isReward) {
      ApiService::ReportRewardedVideoWorth(source, info.adsource_id, info.publisher_revenue, s.videoType);
      Messenger::Post(kVideoClosed, source, info.adsource_id, info.publisher_revenue);
    } else {
      Toast::Message(kVideoUnfinished);
    }
    // Play start already asked for the next video, so this asks again only if that one has not
    // become ready.
    if (!s.IsRewardedVideoReady()) s.ReloadVideoAfter(0);
  });
}

void TopOnAdvertising::onRewardedVideoAdFailed(const std::string& placementId, const engine::AdError& error) {
  Post([](TopOnAdvertising& s) { s.ReloadVideoAfter(kRetrySeconds); });
}

// ---- interstitials ----

void TopOnAdvertising::LoadInterstitial(const std::string& unitId, bool full) {
  (full ? fullInterUnitId : interUnitId) = unitId;
  LoadInterstitialPlacement(unitId);
}

// Leaves the stored unit ids alone, so retries and reloads of one placement cannot change which
// unit the ordinary or the full-screen kind uses.
void TopOnAdvertising::LoadInterstitialPlacement(const std::string& unitId) {
  Sdk().SetInterstitialListener(this);
  Sdk().LoadInterstitial(unitId, {});
}

bool TopOnAdvertising::IsInterstitialReady(bool full) {
  const std::string& unit = full ? fullInterUnitId : interUnitId;
  if (unit.empty()) return false;
  return Sdk().IsInterstitialReady(unit);
}

void TopOnAdvertising::ShowInterstitial(const std::string& type, bool full) {
  // Refuses a second interstitial from the moment the show callback is handled until the close
  // callback is handled. Returning before the type is stored keeps the type of the ad on screen
  // for its reports.
  if (interShowing) return;
  (full ? fullInterType : interType) = type;
  Sdk().ShowInterstitial(full ? fullInterUnitId : interUnitId);
}

// Any placement other than the full-screen one counts as ordinary. If both kinds share one unit
// id, the full-screen type is the answer.
std::string TopOnAdvertising::InterTypeOf(const std::string& placementId) const {
  return placementId == fullInterUnitId ? fullInterType : interType;
}

void TopOnAdvertising::ReloadInterstitialAfter(const std::string& unitId, double seconds) {
  // The unit is captured by value, because two placements can be waiting for a retry at once and
  // each must reload its own.
  engine::Scheduler::Current().Delay(seconds, engine::TimeKind::Realtime, [self = self_, unitId]() {
    if (self) self->LoadInterstitialPlacement(unitId);
  }, this);
}

void TopOnAdvertising::onInterstitialAdShow(const engine::AdCallbackInfo& info) {
  Post([unit = info.placement_id](TopOnAdvertising& s) {
    s.interShowing = true;
    s.LoadInterstitialPlacement(unit);
  });
}

void TopOnAdvertising::onInterstitialAdClose(const engine::AdCallbackInfo& info) {
  Post([info](TopOnAdvertising& s) {
    // Cleared before the closed event goes out, so a handler that shows another interstitial is
    // not refused by ShowInterstitial.
    s.interShowing = false;
    const std::string source = GetAdSource(info.network_firm_id);
    const std::string type = s.InterTypeOf(info.placement_id);
    ApiService::ReportInterstitialWorth(source, info.adsource_id, info.publisher_revenue, type);
    SliceService::CustomAd(source, info.adsource_id, info.publisher_revenue, type);
    Messenger::Post(kInterstitialClosed, source, info.adsource_id, info.publisher_revenue);
    // The closed placement was reloaded when it showed; only a full-screen kind that is still
    // not ready is asked again.
    if (!s.IsInterstitialReady(true)) s.ReloadInterstitialAfter(info.placement_id, 0);
  });
}

void TopOnAdvertising::onInterstitialAdClicked(const engine::AdCallbackInfo& info) {
  Post([info](TopOnAdvertising& s) {
    ApiService::ReportInterstitialClick(GetAdSource(info.network_firm_id), info.adsource_id, info.publisher_revenue,
                                        s.InterTypeOf(info.placement_id));
  });
}

void TopOnAdvertising::onInterstitialAdLoadFail(const std::string& placementId, const engine::AdError& error) {
  Post([placementId](TopOnAdvertising& s) { s.ReloadInterstitialAfter(placementId, kRetrySeconds); });
}

// ---- native express ----

void TopOnAdvertising::LoadNative(const std::string& unitId) {
  nativeUnitId = unitId;
  // The SDK is given a raw pointer, so the bridge is owned by the service and reused by later
  // loads rather than replaced.
  if (!impressedListener) impressedListener = std::make_unique<NativeImpressedListener>(this);
  Sdk().loadExpressNative(unitId, impressedListener.get());
}

bool TopOnAdvertising::ShowNative(const std::string& type, NativeClosedListener* listener) {
  // Without a loaded ad or a bridge the answer is false, and the previously recorded panel and
  // type stay as they were.
  if (!Sdk().hasExpressNative() || !impressedListener) return false;
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  const float r = w / h;
  // The offset is d in ten-thousandths of the screen width, truncated. At 1080x1920, r is 0.5625,
  // so d is 600 and the offset 5555. At 1536x2048, r is 0.75, so d is 990 - 150 = 840 and the
  // offset 5468.
  const float d = r > 0.6f ? 990.0f - 200.0f * r : 600.0f;
  const int32_t offset = static_cast<int32_t>(d / w * 10000.0f);
  nativeType = type;
  impressedListener->listener = listener;
  auto* object = dynamic_cast<engine::Object*>(listener);
  impressedListener->listenerObject = engine::Ref<engine::Object>(object);
  // A destroyed panel and a listener that is no engine object both leave listenerObject null. This
  // flag tells them apart, so OnNativeClosed skips the first and still calls the second.
  impressedListener->listenerWatched = object != nullptr;
  Sdk().showExpressNative(offset, type);
  return true;
}

void TopOnAdvertising::HideNative() { Sdk().hideExpressNative(); }

// The panel told is the one the last ShowNative recorded, not the argument, which is why onClosed
// can pass null.
void TopOnAdvertising::OnNativeClosed(NativeClosedListener* listener) {
  Post([](TopOnAdvertising& s) {
    NativeImpressedListener* bridge = s.impressedListener.get();
    if (bridge == nullptr || bridge->listener == nullptr) return;
    // Must come before the call below: the raw listener pointer dangles once a watched panel is
    // destroyed.
    if (bridge->listenerWatched && !bridge->listenerObject) return;
    bridge->listener->onNativeClosed();
  });
}

void TopOnAdvertising::NativeImpressedListener::onAdImpressed(int32_t ad_source, const std::string& network_id,
                                                              double revenue, const std::string& type) {
  // The type reported is the one that came with the event, not nativeType, which a later
  // ShowNative may have changed by the time this runs.
  owner_->Post([ad_source, network_id, revenue, type](TopOnAdvertising&) {
    const std::string source = GetAdSource(ad_source);
    ApiService::ReportNativeWorth(source, network_id, revenue, type);
    SliceService::CustomAd(source, network_id, revenue, type);
  });
}

void TopOnAdvertising::NativeImpressedListener::onAdClicked(int32_t ad_source, const std::string& network_id,
                                                            double revenue, const std::string& type) {
  owner_->Post([ad_source, network_id, revenue, type](TopOnAdvertising&) {
    ApiService::ReportNativeClick(GetAdSource(ad_source), network_id, revenue, type);
  });
}

void TopOnAdvertising::NativeImpressedListener::onClosed() { owner_->OnNativeClosed(nullptr); }
