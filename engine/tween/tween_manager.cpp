/*
 * Keeps shared ownership of the registered tweens and steps them once per Tweens phase. Add stamps
 * a tween with its creation frame and time, Update advances those that are due, and the bulk
 * operations select tweens through ForEach. Killed tweens and those flagged inSequence are skipped
 * by these walks, then erased by Compact once no walk is running.
 */
#include "engine/tween/tween_manager.h"

#include <algorithm>

#include "engine/core/time.h"

namespace engine {

TweenManager::TweenManager(Engine& engine) : engine_(engine) {
  tweens_.reserve(1024);
  hook_ = engine_.AddHook(FramePhase::Tweens, [this] { Update(); });
}

// The hook's lambda captures this, so it must not outlive the manager.
TweenManager::~TweenManager() { engine_.RemoveHook(hook_); }

TweenManager& TweenManager::Current() { return Engine::Current().GetSubsystem<TweenManager>(); }

void TweenManager::Add(const std::shared_ptr<detail::TweenCore>& tween) {
  tween->createdFrame = Time::frameCount();
  tween->lastRealtime = Time::realtimeSinceStartupAsDouble();
  tweens_.push_back(tween);
}

void TweenManager::Update() {
  ++updating_;
  const int64_t frame = Time::frameCount();
  const double scaled = Time::deltaTime();
  const double unscaled = Time::unscaledDeltaTime();
  const double now = Time::realtimeSinceStartupAsDouble();
  // Tweens made during this walk begin next frame.
  const size_t count = tweens_.size();
  // Walks by index because a callback may call Add, and the resulting reallocation would
  // invalidate iterators.
  for (size_t i = 0; i < count; ++i) {
    detail::TweenCore* t = tweens_[i].get();
    if (t->killed || t->inSequence) continue;
    if (!t->TargetAlive()) {
      // The target died: stop without a word, no callbacks into a dead object.
      t->killed = true;
      continue;
    }
    if (t->createdFrame >= frame) {
      // A tween added earlier in this same frame also waits. Refreshing the stamp makes a Realtime
      // tween count from this phase, not from the moment it was added.
      t->lastRealtime = now;
      continue;
    }
    double dt = 0;
    switch (t->clock) {
      case TimeKind::Scaled: dt = scaled; break;
      case TimeKind::Unscaled: dt = unscaled; break;
      case TimeKind::Realtime: dt = now - t->lastRealtime; break;
    }
    // Updated even for paused tweens, so a Realtime tween does not jump by the length of the pause
    // when it resumes.
    t->lastRealtime = now;
    if (!t->playing || t->complete) continue;
    // Held by a local copy: a callback may kill everything and let the list shrink.
    std::shared_ptr<detail::TweenCore> keep = tweens_[i];
    keep->Advance(dt);
    // The end value and OnComplete have already been handled by Advance, so Kill(false) only adds
    // OnKill.
    if (keep->complete && keep->autoKill && !keep->killed) keep->Kill(false);
  }
  --updating_;
  Compact();
}

void TweenManager::Compact() {
  // Callbacks can call Kill or Pause from inside a walk. Erasing then would shift the elements
  // under the outer loop's index and make its saved count too large, so only the outermost walk
  // erases.
  if (updating_ > 0) return;
  std::erase_if(tweens_, [](const auto& t) { return t->killed || t->inSequence; });
}

template <class Pred, class Fn>
int TweenManager::ForEach(Pred&& pred, Fn&& fn) {
  // Raises the same counter as Update, so the two can nest. The count is taken up front: a tween
  // created by a callback during KillAll is not visited and survives. The result counts matches,
  // including ones already in the requested state.
  ++updating_;
  int n = 0;
  const size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    std::shared_ptr<detail::TweenCore> t = tweens_[i];
    if (t->killed || t->inSequence || !pred(*t)) continue;
    fn(*t);
    ++n;
  }
  --updating_;
  Compact();
  return n;
}

namespace {
bool HasTarget(const detail::TweenCore& t, const Object* target) {
  // A null target matches nothing, so tweens without a target cannot be reached this way.
  return target != nullptr && t.hasTarget && t.target.Get() == target;
}
}  // namespace

int TweenManager::Kill(const Object* target, bool complete) {
  if (target == nullptr) return 0;
  return ForEach([target](const detail::TweenCore& t) { return HasTarget(t, target); },
                 [complete](detail::TweenCore& t) { t.Kill(complete); });
}

int TweenManager::KillById(std::string_view id, bool complete) {
  // A tween that was given no id holds an empty one, so an empty search would otherwise kill all
  // of those.
  if (id.empty()) return 0;
  return ForEach([id](const detail::TweenCore& t) { return t.id == id; },
                 [complete](detail::TweenCore& t) { t.Kill(complete); });
}

int TweenManager::KillAll(bool complete) {
  return ForEach([](const detail::TweenCore&) { return true; }, [complete](detail::TweenCore& t) { t.Kill(complete); });
}

int TweenManager::Pause(const Object* target) {
  // Advance tests playing before anything else, so a pause also freezes the remaining delay.
  return ForEach([target](const detail::TweenCore& t) { return HasTarget(t, target); },
                 [](detail::TweenCore& t) { t.playing = false; });
}

int TweenManager::Play(const Object* target) {
  return ForEach([target](const detail::TweenCore& t) { return HasTarget(t, target); },
                 [](detail::TweenCore& t) { t.playing = true; });
}

int TweenManager::PauseAll() {
  return ForEach([](const detail::TweenCore&) { return true; }, [](detail::TweenCore& t) { t.playing = false; });
}

int TweenManager::PlayAll() {
  return ForEach([](const detail::TweenCore&) { return true; }, [](detail::TweenCore& t) { t.playing = true; });
}

bool TweenManager::IsTweening(const Object* target) const {
  return std::any_of(tweens_.begin(), tweens_.end(), [target](const auto& t) {
    // Finished tweens kept alive do not count here, although TweensOf and activeCount include
    // them. Paused ones count in all three.
    return !t->killed && !t->inSequence && !t->complete && HasTarget(*t, target);
  });
}

std::vector<Tween> TweenManager::TweensOf(const Object* target) const {
  std::vector<Tween> out;
  for (const auto& t : tweens_) {
    if (!t->killed && !t->inSequence && HasTarget(*t, target)) out.emplace_back(t);
  }
  return out;
}

size_t TweenManager::activeCount() const {
  return static_cast<size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->killed && !t->inSequence; }));
}

}  // namespace engine
