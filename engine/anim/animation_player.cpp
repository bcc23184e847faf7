// AnimationPlayer: clip table, play state and event delivery of the animation stand-in.
#include "engine/anim/animation_player.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace engine {

// The negated comparison also refuses NaN, which fails every ordered comparison. A new duration
// does not touch a pass already running, because Play took its own copy.
bool AnimationPlayer::AddClip(const std::string& name, float duration) {
  if (name.empty() || !(duration >= 0.0f) || !std::isfinite(duration)) return false;
  for (AnimationClip& clip : clips_) {
    if (clip.name == name) {
      clip.duration = duration;
      return true;
    }
  }
  clips_.push_back(AnimationClip{name, duration});
  return true;
}

// The pointer leads into clips_ and goes stale when AddClip grows the vector, so use it at once
// and do not store it.
const AnimationClip* AnimationPlayer::Find(const std::string& name) const {
  for (const AnimationClip& clip : clips_) {
    if (clip.name == name) return &clip;
  }
  return nullptr;
}

bool AnimationPlayer::HasClip(const std::string& name) const { return Find(name) != nullptr; }

float AnimationPlayer::GetDuration(const std::string& name) const {
  const AnimationClip* clip = Find(name);
  return clip != nullptr ? clip->duration : -1.0f;
}

bool AnimationPlayer::LoadJson(const std::string& text) {
  // With exceptions turned off, a syntax error yields a discarded value, which the object test
  // below refuses.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return false;
  std::vector<AnimationClip> parsed;
  if (auto it = doc.find("clips"); it != doc.end()) {
    if (!it->is_array()) return false;
    for (const nlohmann::json& entry : *it) {
      if (!entry.is_object()) return false;
      auto name = entry.find("name");
      auto duration = entry.find("duration");
      if (name == entry.end() || !name->is_string() || duration == entry.end() ||
          !duration->is_number() || duration->get<float>() < 0.0f) {
        return false;
      }
      parsed.push_back(AnimationClip{name->get<std::string>(), duration->get<float>()});
    }
  }
  std::string defaultName;
  if (auto it = doc.find("default"); it != doc.end()) {
    if (!it->is_string()) return false;
    defaultName = it->get<std::string>();
  }
  // Nothing is stored until the whole text has passed. Clips then merge into the table by name and
  // older ones stay, but a text without "default" clears the default clip.
  for (const AnimationClip& clip : parsed) AddClip(clip.name, clip.duration);
  defaultAnimation_ = defaultName;
  return true;
}

bool AnimationPlayer::Play(const std::string& name, int32_t playTimes) {
  const AnimationClip* clip = Find(name);
  if (clip == nullptr) return false;
  // Replaying the current clip counts as a new play too: it restarts from zero and sends "start"
  // again on the next Advance.
  ++generation_;
  current_ = clip->name;
  duration_ = clip->duration;
  time_ = 0.0f;
  playTimes_ = std::max<int32_t>(playTimes, 0);
  passes_ = 0;
  playing_ = true;
  started_ = false;
  completed_ = false;
  return true;
}

void AnimationPlayer::Stop() {
  // Returning before the bump matters: a listener that calls Stop during "complete" does not cut
  // off the listeners after it.
  if (!playing_) return;
  ++generation_;
  playing_ = false;
}

void AnimationPlayer::SetTimeScale(float scale) {
  if (!(scale >= 0.0f) || !std::isfinite(scale)) return;
  timeScale_ = scale;
}

int32_t AnimationPlayer::AddEventListener(const std::string& type, Listener listener) {
  // Ids begin at 1, so 0 can mean that nothing was registered.
  if (!listener) return 0;
  const int32_t id = nextListenerId_++;
  listeners_.push_back(Entry{id, type, std::move(listener)});
  return id;
}

void AnimationPlayer::RemoveEventListener(int32_t id) {
  std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

bool AnimationPlayer::HasEventListener(const std::string& type) const {
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [&type](const Entry& e) { return e.type == type; });
}

void AnimationPlayer::Advance(float dt) {
  if (!playing_) return;
  // A bad step becomes zero instead of returning, so "start" still goes out.
  if (!(dt > 0.0f) || !std::isfinite(dt)) dt = 0.0f;

  std::vector<AnimationEvent> events;
  if (!started_) {
    started_ = true;
    events.push_back(AnimationEvent{kStart, current_});
  }

  // Passes that ended inside this step. A zero-length clip ends one pass per step, so a
  // looping one cannot spin forever inside a single Advance.
  int64_t ended = 0;
  if (duration_ <= 0.0f) {
    ended = 1;
    time_ = 0.0f;
  } else {
    time_ += dt * timeScale_;
    if (time_ >= duration_) {
      // With a duration of 0.5 and time_ at 1.3, two passes ended and 0.3 is carried into the
      // next.
      ended = static_cast<int64_t>(std::floor(time_ / duration_));
      time_ -= static_cast<float>(ended) * duration_;
      // Float rounding in the subtraction can land just below zero.
      if (time_ < 0.0f) time_ = 0.0f;
    }
  }

  if (ended > 0) {
    // At most one "loopComplete" per step: a long stall over a short clip tells listeners
    // that passes ended, rather than calling them once per lost pass.
    const int64_t left = playTimes_ > 0 ? playTimes_ - passes_ : INT64_MAX;
    // With playTimes_ 3 and one pass done, left is 2. A step ending two passes sends
    // "loopComplete" for the second and "complete" for the third; with left at 1 only "complete"
    // goes out.
    if (ended >= left) {
      if (left > 1) events.push_back(AnimationEvent{kLoopComplete, current_});
      passes_ = playTimes_;
      time_ = duration_;
      playing_ = false;
      completed_ = true;
      events.push_back(AnimationEvent{kComplete, current_});
    } else {
      // Capped so that the counter of an endless loop stops at INT32_MAX instead of overflowing.
      passes_ += static_cast<int32_t>(std::min<int64_t>(ended, INT32_MAX - passes_));
      events.push_back(AnimationEvent{kLoopComplete, current_});
    }
  }
  // Dispatch comes last because listeners may read the state or call Play, and must find this step
  // fully settled.
  Dispatch(std::move(events), generation_);
}

void AnimationPlayer::Dispatch(std::vector<AnimationEvent> events, uint64_t generation) {
  for (const AnimationEvent& event : events) {
    // Copy: a listener may add or remove listeners, or replay, while we walk the list.
    std::vector<Entry> snapshot = listeners_;
    for (const Entry& entry : snapshot) {
      // Tested before each listener, so a Play or a Stop that takes effect also silences the
      // remaining listeners of the same event.
      if (generation != generation_) return;
      if (entry.type != event.type) continue;
      const bool stillListening = std::any_of(listeners_.begin(), listeners_.end(),
                                              [&entry](const Entry& e) { return e.id == entry.id; });
      // A listener removed during the walk is skipped although the snapshot still holds it; one
      // added during the walk first hears the next event.
      if (stillListening) entry.listener(event);
    }
  }
}

}  // namespace engine
