/*
 * Simulates an ad SDK as a clock-driven event queue served by one worker thread. Public calls
 * change state under `mutex_` and schedule what should follow; the worker runs each event once the
 * time handed over by AdvanceTo reaches it. Events take `mutex_` themselves for state and go
 * through Deliver to reach a listener, so the worker runs them with that lock released. Where both
 * locks are needed, `callbackMutex_` is taken before `mutex_`. Random choices share one generator
 * seeded from the script, so the order of calls decides what each of them gets.
 */
#include "engine/platform/ad_mediation_sdk.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

namespace {

// The standard heap functions keep the greatest element in front, so ordering by "later" puts the
// earliest event there. Events due at the same time run in the order they were scheduled: with
// both due at 2.0, seq 4 goes before seq 5.
bool Later(const auto& a, const auto& b) { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }

}  // namespace

// The placement id goes out under the key adunit_id, and the custom data is left out when empty.
// dump() throws on text that is not valid UTF-8.
std::string AdCallbackInfo::callbackJson() const {
  nlohmann::json j = {{"network_firm_id", network_firm_id},
                      {"adsource_id", adsource_id},
                      {"publisher_revenue", publisher_revenue},
                      {"currency", "CNY"},
                      {"adunit_id", placement_id},
                      {"adunit_format", adunit_format}};
  if (!reward_custom_data.empty()) j["reward_custom_data"] = reward_custom_data;
  return j.dump();
}

AdMediationSdk::AdMediationSdk(Engine& engine) : engine_(engine) {
  script_.firms = AdScript::DefaultFirms();
  rng_.seed(script_.seed);
  now_ = engine.clock().Now();
  // The SDK's clock is the engine's real time; on the virtual clock a frame waits for the
  // callbacks due by its start, so they reach the main thread in this frame's drain.
  hook_ = engine.AddHook(FramePhase::Input, [this]() {
    AdvanceTo(Time::realtimeSinceStartupAsDouble(), engine_.virtualClock() != nullptr);
  }, -100);
  viewerHook_ = engine.AddHook(FramePhase::LateUpdate, [this]() { viewer_.Sync(); });
  // Started last, in the body rather than the initialiser list, so that the members the worker
  // uses are all constructed and the script and clock are set.
  thread_ = std::thread([this]() { Run(); });
}

// The hooks go first because they capture `this`. Joining waits for a callback in progress; events
// still queued are dropped, since Run tests `stop_` before taking another.
AdMediationSdk::~AdMediationSdk() {
  engine_.RemoveHook(hook_);
  engine_.RemoveHook(viewerHook_);
  {
    // Set under the lock so the worker cannot miss it between testing its condition and going to
    // sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

AdMediationSdk& AdMediationSdk::Instance() { return Engine::Current().GetSubsystem<AdMediationSdk>(); }

// ---- clock and worker ----

void AdMediationSdk::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this]() { return stop_ || (!events_.empty() && events_.front().due <= now_); });
    if (stop_) return;
    // pop_heap only moves the earliest event to the back of the vector; it is taken out from
    // there.
    std::pop_heap(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return Later(a, b); });
    Event event = std::move(events_.back());
    events_.pop_back();
    // Raised before the lock is released: the event has already left the heap, and without this
    // flag WaitIdle would take the queue for idle while it runs.
    running_ = true;
    lock.unlock();
    // An exception leaving the thread function would terminate the process, so it is logged and
    // the worker carries on.
    try {
      event.fn();
    } catch (const std::exception& e) {
      Log::Error("ad SDK callback threw: {}", e.what());
    }
    lock.lock();
    running_ = false;
    idle_.notify_all();
  }
}

// Delays count from the last time handed over, not from the due time of the event that is
// scheduling. If the clock jumps from 10 to 20, an event due at 11 that schedules another with
// delay 0 gives that one a due time of 20. Negative delays count as 0.
void AdMediationSdk::Schedule(double delay, std::function<void()> fn) {
  events_.push_back(Event{now_ + std::max(0.0, delay), ++seq_, std::move(fn)});
  std::push_heap(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return Later(a, b); });
  wake_.notify_all();
}

void AdMediationSdk::AdvanceTo(double now, bool wait) {
  {
    std::lock_guard lock(mutex_);
    // The SDK clock does not run backwards; an earlier time is ignored.
    if (now > now_) now_ = now;
  }
  wake_.notify_all();
  if (wait) WaitIdle();
}

// Follow-up events that are already due are waited for as well. Must not be called from a
// listener: `running_` stays set until that callback returns, so the worker would wait for itself.
void AdMediationSdk::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this]() { return stop_ || (!running_ && (events_.empty() || events_.front().due > now_)); });
}

// Runs `call` on the listener in `slot`, or drops the message if there is none. The caller must
// not hold `mutex_`, which is not recursive and is locked here.
template <class L, class F>
void AdMediationSdk::Deliver(L* AdMediationSdk::*slot, F&& call) {
  // Held for the whole call, so a setter on another thread returns only when the listener is done.
  // Being recursive, it still lets a listener call those setters from inside its own callback.
  std::lock_guard callbacks(callbackMutex_);
  L* listener = nullptr;
  {
    // Only the pointer is read under the state lock; it is released before the call so that the
    // listener can use the SDK, for instance to load the next ad.
    std::lock_guard lock(mutex_);
    listener = this->*slot;
  }
  if (listener != nullptr) call(listener);
}

// ---- start-up ----

void AdMediationSdk::SetNetworkLogDebug(bool on) {
  std::lock_guard lock(mutex_);
  debugLog_ = on;
}

void AdMediationSdk::Init(const std::string& appId, const std::string& appKey) {
  std::lock_guard lock(mutex_);
  // The key is a secret: only whether one came is logged. The stand-in serves without one, as
  // every development run does, so its absence is a routine line rather than a warning.
  if (appId.empty() || appKey.empty()) Log::Debug("ad SDK started without an app id or key");
  initialised_ = true;
  if (debugLog_) Log::Info("ad SDK started for app {}", appId);
}

bool AdMediationSdk::initialised() const { return Read(initialised_); }

bool AdMediationSdk::debugLog() const { return Read(debugLog_); }

// ---- scripting ----

void AdMediationSdk::SetScript(const AdScript& script) {
  std::lock_guard lock(mutex_);
  script_ = script;
  if (script_.firms.empty()) script_.firms = AdScript::DefaultFirms();
  // Reseeding restarts the random sequence, so setting the same script again repeats the same
  // draws for the same calls. Events already queued keep their due times.
  rng_.seed(script_.seed);
}

AdScript AdMediationSdk::script() const { return Read(script_); }

// `count` selects the counter to read. The lookup uses find so that asking about an unknown
// placement gives 0 without creating a slot.
int AdMediationSdk::SlotCount(const std::string& placementId, int Slot::*count) const {
  std::lock_guard lock(mutex_);
  auto it = slots_.find(placementId);
  return it == slots_.end() ? 0 : it->second.*count;
}

int AdMediationSdk::loadCount(const std::string& placementId) const { return SlotCount(placementId, &Slot::loads); }

int AdMediationSdk::showCount(const std::string& placementId) const { return SlotCount(placementId, &Slot::shows); }

// Picks a firm with a chance proportional to its weight, then a revenue from that firm's range.
// With weights 1 and 3 and a pick of 2.5, the first firm is passed over, leaving 1.5, which falls
// within the second.
AdCallbackInfo AdMediationSdk::Draw(const std::string& placementId, const char* format) {
  AdCallbackInfo info;
  info.placement_id = placementId;
  info.adunit_format = format;
  double total = 0;
  for (const AdFirm& f : script_.firms) total += f.weight;
  // With no weight to choose by, the record carries only the placement and format.
  if (total <= 0) return info;
  double pick = std::uniform_real_distribution<double>(0, total)(rng_);
  // The last firm is the default in case rounding in the subtractions carries the pick past every
  // weight.
  const AdFirm* chosen = &script_.firms.back();
  for (const AdFirm& f : script_.firms) {
    if (pick < f.weight) {
      chosen = &f;
      break;
    }
    pick -= f.weight;
  }
  info.network_firm_id = chosen->firm;
  info.adsource_id = chosen->adsourceId;
  info.publisher_revenue = chosen->revenueMax > chosen->revenueMin
                               ? std::uniform_real_distribution<double>(chosen->revenueMin, chosen->revenueMax)(rng_)
                               : chosen->revenueMin;
  return info;
}

// ---- loads ----

void AdMediationSdk::Load(Kind kind, const std::string& placementId, const std::map<std::string, std::string>& extra) {
  std::lock_guard lock(mutex_);
  Slot& slot = slots_[placementId];
  slot.kind = kind;
  ++slot.loads;
  if (slot.loading) return;  // the load under way answers for this one too
  slot.extra = extra;
  if (slot.ready) {
    Schedule(0, [this, kind, placementId]() {
      if (kind == Kind::Video)
        Deliver(&AdMediationSdk::videoListener_, [&](auto* l) { l->onRewardedVideoAdLoaded(placementId); });
      else
        Deliver(&AdMediationSdk::interListener_, [&](auto* l) { l->onInterstitialAdLoaded(placementId); });
    });
    return;
  }
  slot.loading = true;
  bool fills;
  // Scripted failures are used up before chance decides, and they draw no random number.
  if (script_.failLoads > 0) {
    --script_.failLoads;
    fills = false;
  } else {
    // The draw lies in [0, 1), so a fill rate of 1 always fills and 0 never does.
    fills = std::uniform_real_distribution<double>(0, 1)(rng_) < script_.fillRate;
  }
  // Whether the load fills is settled at the request; the ad itself is drawn when the latency has
  // passed.
  Schedule(script_.loadLatency, [this, kind, placementId, fills]() {
    {
      // The inner scope ends before Deliver, which takes the same lock.
      std::lock_guard inner(mutex_);
      Slot& s = slots_[placementId];
      s.loading = false;
      s.ready = fills;
      if (fills) {
        s.info = Draw(placementId, kind == Kind::Video ? "RewardedVideo" : "Interstitial");
        if (kind == Kind::Video) {
          // The caller's "UserExtraData" entry travels with the ad and comes back in its
          // callbacks.
          auto it = s.extra.find("UserExtraData");
          s.info.reward_custom_data = it == s.extra.end() ? std::string() : it->second;
        }
      }
    }
    const AdError error{"4001", "no fill"};
    if (kind == Kind::Video) {
      Deliver(&AdMediationSdk::videoListener_, [&](auto* l) {
        if (fills) l->onRewardedVideoAdLoaded(placementId);
        else l->onRewardedVideoAdFailed(placementId, error);
      });
    } else {
      Deliver(&AdMediationSdk::interListener_, [&](auto* l) {
        if (fills) l->onInterstitialAdLoaded(placementId);
        else l->onInterstitialAdLoadFail(placementId, error);
      });
    }
  });
}

// ---- rewarded video ----

void AdMediationSdk::SetRewardedVideoListener(AdRewardVideoListener* listener) {
  // Taking the callback lock first waits out a running callback and matches the order in Deliver.
  // Once this returns on another thread, the old listener gets no more calls.
  std::lock_guard callbacks(callbackMutex_);
  std::lock_guard lock(mutex_);
  videoListener_ = listener;
}

void AdMediationSdk::LoadRewardedVideo(const std::string& placementId,
                                       const std::map<std::string, std::string>& extra) {
  Load(Kind::Video, placementId, extra);
}

bool AdMediationSdk::IsRewardedVideoReady(const std::string& placementId) const {
  std::lock_guard lock(mutex_);
  auto it = slots_.find(placementId);
  return it != slots_.end() && it->second.ready;
}

// Schedules at most one click, within the first 80% of the watched time: for 30 seconds it comes
// before second 24, ahead of the end.
void AdMediationSdk::ScheduleClicks(uint64_t generation, double length) {
  if (std::uniform_real_distribution<double>(0, 1)(rng_) >= script_.clickRate) return;
  const double at = std::uniform_real_distribution<double>(0, 1)(rng_) * length * 0.8;
  Schedule(at, [this, generation]() {
    AdCallbackInfo info;
    Kind kind;
    {
      std::lock_guard lock(mutex_);
      // The ad may have been closed, or another started, since the click was scheduled; the
      // generation tells the two showings apart.
      if (!showing_.active || showing_.generation != generation) return;
      info = showing_.info;
      kind = showing_.kind;
    }
    if (kind == Kind::Video)
      Deliver(&AdMediationSdk::videoListener_, [&](auto* l) { l->onRewardedVideoAdPlayClicked(info); });
    else
      Deliver(&AdMediationSdk::interListener_, [&](auto* l) { l->onInterstitialAdClicked(info); });
  });
}

// Closes the showing only if it is still the given one, so a second close of the same ad does
// nothing. The listener is told through a scheduled event because `mutex_` is held here, with a
// copy of the info because the next ad overwrites `showing_`.
void AdMediationSdk::FinishShowing(uint64_t generation, bool rewarded) {
  if (!showing_.active || showing_.generation != generation) return;
  showing_.active = false;
  const AdCallbackInfo info = showing_.info;
  const Kind kind = showing_.kind;
  Schedule(0, [this, info, kind, rewarded]() {
    if (kind == Kind::Video)
      Deliver(&AdMediationSdk::videoListener_, [&](auto* l) { l->onRewardedVideoAdClosed(info, rewarded); });
    else
      Deliver(&AdMediationSdk::interListener_, [&](auto* l) { l->onInterstitialAdClose(info); });
  });
}

bool AdMediationSdk::StartShowing(Kind kind, const std::string& placementId, double length) {
  Slot& slot = slots_[placementId];
  // Counted even when the show fails.
  ++slot.shows;
  // Only one full-screen ad runs at a time, of either kind.
  if (!slot.ready || showing_.active) {
    AdCallbackInfo info;
    info.placement_id = placementId;
    Schedule(0, [this, kind, info]() {
      if (kind == Kind::Video)
        Deliver(&AdMediationSdk::videoListener_,
                [&](auto* l) { l->onRewardedVideoAdPlayFailed(AdError{"4002", "no ad ready"}, info); });
      else
        Deliver(&AdMediationSdk::interListener_, [&](auto* l) { l->onInterstitialAdFailedToShow(info); });
    });
    return false;
  }
  // Showing uses up the ad; the placement needs another load before its next show.
  slot.ready = false;
  // The new generation makes events left over from earlier showings harmless.
  showing_ = Showing{true, kind, placementId, slot.info, now_, length, false, ++showGeneration_};
  return true;
}

void AdMediationSdk::ScheduleEnd(uint64_t generation, double length) {
  Schedule(length, [this, generation]() {
    AdCallbackInfo info;
    Kind kind;
    bool autoClose;
    {
      std::lock_guard inner(mutex_);
      if (!showing_.active || showing_.generation != generation) return;
      // Recorded before the listener hears of it, so a close from now on, including one made
      // inside the callback, counts as rewarded.
      showing_.rewarded = true;
      info = showing_.info;
      kind = showing_.kind;
      autoClose = script_.autoClose;
    }
    if (kind == Kind::Video) {
      // Both calls go to the listener fetched once, so one that replaces itself in onReward still
      // receives the play-end call.
      Deliver(&AdMediationSdk::videoListener_, [&](auto* l) {
        l->onReward(info);
        l->onRewardedVideoAdPlayEnd(info);
      });
    } else {
      Deliver(&AdMediationSdk::interListener_, [&](auto* l) { l->onInterstitialAdVideoEnd(info); });
    }
    // Without automatic closing the ad stays on screen until CloseShowing.
    if (!autoClose) return;
    std::lock_guard inner(mutex_);
    // The listener may have closed the ad meanwhile, in which case the generation and active
    // checks make this a no-op. The close message is itself an event, so it arrives after the
    // reward and end.
    FinishShowing(generation, true);
  });
}

void AdMediationSdk::ShowRewardedVideo(const std::string& placementId) {
  std::lock_guard lock(mutex_);
  if (!StartShowing(Kind::Video, placementId, script_.videoSeconds)) return;
  const uint64_t generation = showing_.generation;
  bool early;
  // Scripted early closes come before the random rate, as with failed loads.
  if (script_.earlyCloses > 0) {
    --script_.earlyCloses;
    early = true;
  } else {
    early = std::uniform_real_distribution<double>(0, 1)(rng_) < script_.earlyCloseRate;
  }
  const AdCallbackInfo info = showing_.info;
  // Scheduled before the click and the end, so it keeps its place in front even if they are due at
  // the same moment.
  Schedule(0, [this, info]() {
    Deliver(&AdMediationSdk::videoListener_, [&](auto* l) { l->onRewardedVideoAdPlayStart(info); });
  });
  // Leaving after 5 seconds of a 30-second video gives 5; a closeAfter of 40 is cut to 30 and
  // still counts as early.
  const double watched = early ? std::min(script_.closeAfter, script_.videoSeconds) : script_.videoSeconds;
  ScheduleClicks(generation, watched);
  if (!early) {
    ScheduleEnd(generation, script_.videoSeconds);
    return;
  }
  // An early close has no end event, so the listener gets neither reward nor play-end, only the
  // close with isReward false.
  Schedule(watched, [this, generation]() {
    std::lock_guard inner(mutex_);
    FinishShowing(generation, false);
  });
}

// ---- interstitial ----

void AdMediationSdk::SetInterstitialListener(AdInterstitialListener* listener) {
  std::lock_guard callbacks(callbackMutex_);
  std::lock_guard lock(mutex_);
  interListener_ = listener;
}

void AdMediationSdk::LoadInterstitial(const std::string& placementId, const std::map<std::string, std::string>& extra) {
  Load(Kind::Interstitial, placementId, extra);
}

// Readiness is kept per placement whatever the kind of ad, so one check serves both.
bool AdMediationSdk::IsInterstitialReady(const std::string& placementId) const { return IsRewardedVideoReady(placementId); }

void AdMediationSdk::ShowInterstitial(const std::string& placementId) {
  std::lock_guard lock(mutex_);
  if (!StartShowing(Kind::Interstitial, placementId, script_.interstitialSeconds)) return;
  const AdCallbackInfo info = showing_.info;
  Schedule(0, [this, info]() {
    Deliver(&AdMediationSdk::interListener_, [&](auto* l) {
      l->onInterstitialAdShow(info);
      l->onInterstitialAdVideoStart(info);
    });
  });
  ScheduleClicks(showing_.generation, script_.interstitialSeconds);
  ScheduleEnd(showing_.generation, script_.interstitialSeconds);
}

// ---- the viewer ----

std::string AdMediationSdk::showingKind() const {
  std::lock_guard lock(mutex_);
  if (!showing_.active) return {};
  return showing_.kind == Kind::Video ? "video" : "interstitial";
}

double AdMediationSdk::showingSecondsLeft() const {
  std::lock_guard lock(mutex_);
  if (!showing_.active) return 0;
  // A 30-second ad started at 10 has 25 seconds left at 15. The clock moves only with AdvanceTo,
  // and an ad that waits to be closed stays at 0.
  return std::max(0.0, showing_.start + showing_.length - now_);
}

void AdMediationSdk::CloseShowing() {
  std::lock_guard lock(mutex_);
  if (!showing_.active) return;
  // A video left before its end closes without the reward: its end event finds it gone.
  FinishShowing(showing_.generation, showing_.rewarded);
}

void AdMediationSdk::ClickShowing() {
  std::lock_guard lock(mutex_);
  if (!showing_.active) return;
  const AdCallbackInfo info = showing_.info;
  const Kind kind = showing_.kind;
  // Scheduled rather than called directly, so the click reaches the listener on the SDK thread
  // like the other callbacks.
  Schedule(0, [this, info, kind]() {
    if (kind == Kind::Video)
      Deliver(&AdMediationSdk::videoListener_, [&](auto* l) { l->onRewardedVideoAdPlayClicked(info); });
    else
      Deliver(&AdMediationSdk::interListener_, [&](auto* l) { l->onInterstitialAdClicked(info); });
  });
}

// ---- native express ----

void AdMediationSdk::loadExpressNative(const std::string& unitId, AdExpressNativeListener* listener) {
  std::lock_guard callbacks(callbackMutex_);
  std::lock_guard lock(mutex_);
  nativeListener_ = listener;
  nativeUnit_ = unitId;
  Slot& slot = slots_[unitId];
  ++slot.loads;
  // Showing, hiding and closing leave the loaded flag set, so after one fill later calls only
  // count.
  if (nativeLoading_ || nativeLoaded_) return;
  nativeLoading_ = true;
  const bool fills = std::uniform_real_distribution<double>(0, 1)(rng_) < script_.fillRate;
  Schedule(script_.loadLatency, [this, fills]() {
    std::lock_guard inner(mutex_);
    nativeLoading_ = false;
    nativeLoaded_ = fills;
  });
}

void AdMediationSdk::setExpressNativeListener(AdExpressNativeListener* listener) {
  std::lock_guard callbacks(callbackMutex_);
  std::lock_guard lock(mutex_);
  nativeListener_ = listener;
}

bool AdMediationSdk::hasExpressNative() const { return Read(nativeLoaded_); }

void AdMediationSdk::showExpressNative(int32_t offset, const std::string& type) {
  std::lock_guard lock(mutex_);
  if (!nativeLoaded_) return;
  ++slots_[nativeUnit_].shows;
  nativeShowing_ = true;
  nativeOffset_ = offset;
  nativeType_ = type;
  // Hiding and showing again within the impression delay raises the number, so the first show's
  // event is dropped and only the second reports an impression.
  const uint64_t generation = ++nativeGeneration_;
  const AdCallbackInfo info = Draw(nativeUnit_, "Native");
  // The click is decided now but sent right after the impression, so an ad hidden too early
  // reports neither.
  const bool clicked = std::uniform_real_distribution<double>(0, 1)(rng_) < script_.clickRate;
  Schedule(script_.nativeImpressionAfter, [this, generation, info, type, clicked]() {
    {
      std::lock_guard inner(mutex_);
      if (!nativeShowing_ || nativeGeneration_ != generation) return;
    }
    Deliver(&AdMediationSdk::nativeListener_, [&](auto* l) {
      l->onAdImpressed(info.network_firm_id, info.adsource_id, info.publisher_revenue, type);
      if (clicked) l->onAdClicked(info.network_firm_id, info.adsource_id, info.publisher_revenue, type);
    });
  });
}

// Hiding by the game sends no callback, unlike CloseExpressNative, which reports onClosed.
void AdMediationSdk::hideExpressNative() {
  std::lock_guard lock(mutex_);
  nativeShowing_ = false;
}

bool AdMediationSdk::expressNativeShowing() const { return Read(nativeShowing_); }

int32_t AdMediationSdk::expressNativeOffset() const { return Read(nativeOffset_); }

void AdMediationSdk::CloseExpressNative() {
  std::lock_guard lock(mutex_);
  if (!nativeShowing_) return;
  nativeShowing_ = false;
  Schedule(0, [this]() { Deliver(&AdMediationSdk::nativeListener_, [](auto* l) { l->onClosed(); }); });
}

}  // namespace engine
