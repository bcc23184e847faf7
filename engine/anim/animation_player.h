// AnimationPlayer: the clock and event source behind the skeletal-animation stand-in.
//
// The game never looks at bones: it plays clips by name, stops them, and listens for the
// moment a clip has played out. So a clip here is a name and a duration, and the player is
// a small state machine over them. It knows nothing of scenes or frames; the component that
// owns it (SkeletonAnimation) decides which clock drives Advance.
//
// Events, in the order they happen inside one Advance:
//   "start"         a clip has begun (sent from Advance, never from Play itself)
//   "loopComplete"  passes of a looping or repeated clip ended (once per step at most)
//   "complete"      the last requested pass ended; the player is already stopped
// Listeners may call Play or Stop; events still queued from the replaced play are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct AnimationClip {
  std::string name;
  float duration = 0.0f;  // seconds of one pass
};

struct AnimationEvent {
  std::string type;       // "start", "loopComplete" or "complete"
  std::string animation;  // the clip it concerns
};

class AnimationPlayer {
 public:
  using Listener = std::function<void(const AnimationEvent&)>;

  static constexpr const char* kStart = "start";
  static constexpr const char* kLoopComplete = "loopComplete";
  static constexpr const char* kComplete = "complete";

  // A clip with a name already known replaces its duration. Negative durations are refused.
  bool AddClip(const std::string& name, float duration);
  bool HasClip(const std::string& name) const;
  // Duration of one pass, or -1 for an unknown clip.
  float GetDuration(const std::string& name) const;
  const std::vector<AnimationClip>& clips() const { return clips_; }

  // Reads {"default": "...", "clips": [{"name": "...", "duration": 1.5}, ...]}. Returns false
  // (and keeps what it had) when the text is not such an object.
  bool LoadJson(const std::string& text);

  // The clip a reset plays; empty when the data names none.
  const std::string& defaultAnimation() const { return defaultAnimation_; }
  void SetDefaultAnimation(std::string name) { defaultAnimation_ = std::move(name); }

  // playTimes 0 repeats until stopped; n > 0 plays n passes, then "complete". An unknown
  // clip leaves the player as it was and answers false.
  bool Play(const std::string& name, int32_t playTimes = 0);
  // Halts at the current position without a "complete" event.
  void Stop();

  bool isPlaying() const { return playing_; }
  // True once the last requested pass ended (until the next Play).
  bool isCompleted() const { return completed_; }
  const std::string& lastAnimationName() const { return current_; }
  // Position inside the current pass, seconds.
  float currentTime() const { return time_; }
  // Passes finished since the last Play.
  int32_t currentPlayTimes() const { return passes_; }

  // Speed of this player on top of whatever clock drives it; negative values are refused.
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale);

  int32_t AddEventListener(const std::string& type, Listener listener);
  void RemoveEventListener(int32_t id);
  void RemoveAllEventListeners() { listeners_.clear(); }
  bool HasEventListener(const std::string& type) const;

  // Moves the clock by dt seconds (times timeScale) and sends the events that fall inside.
  void Advance(float dt);

 private:
  struct Entry {
    int32_t id;
    std::string type;
    Listener listener;
  };

  const AnimationClip* Find(const std::string& name) const;
  void Dispatch(std::vector<AnimationEvent> events, uint64_t generation);

  std::vector<AnimationClip> clips_;
  std::vector<Entry> listeners_;
  std::string defaultAnimation_;
  std::string current_;
  float duration_ = 0.0f;
  float time_ = 0.0f;
  float timeScale_ = 1.0f;
  int32_t playTimes_ = 0;
  int32_t passes_ = 0;
  int32_t nextListenerId_ = 1;
  uint64_t generation_ = 0;  // bumped by Play and Stop, so stale queued events are dropped
  bool playing_ = false;
  bool started_ = false;
  bool completed_ = false;
};

}  // namespace engine
