/*
 * Carries out the calls made on a tween handle by changing the core that its copies share. Setters
 * store a setting and return another handle to the same core, which is what makes chaining work.
 * Playback controls act only on a core that is neither killed nor placed in a sequence, since a
 * placed tween is moved by its sequence. Jumps go through the core's GotoPosition, after the delay
 * has been marked as spent.
 */
#include "engine/tween/tween.h"

#include <cmath>

namespace engine {

namespace {
// id() returns a reference, so an empty handle needs a string that outlives the call.
const std::string kNoId;
}

Tween Tween::SetEase(Ease ease) {
  if (core_) core_->ease = ease;
  return *this;
}

Tween Tween::SetLoops(int loops, LoopType type) {
  if (!core_) return *this;
  // ItemFor has already worked out the item's length from the loops, so a later change would no
  // longer fit the timeline.
  if (core_->inSequence) return *this;
  // 0 becomes a single run, and any negative count becomes -1, endless.
  core_->loops = loops == 0 ? 1 : (loops < 0 ? -1 : loops);
  core_->loopType = type;
  return *this;
}

Tween Tween::SetUpdate(bool unscaled) { return SetUpdate(unscaled ? TimeKind::Unscaled : TimeKind::Scaled); }

Tween Tween::SetUpdate(TimeKind clock) {
  if (!core_) return *this;
  core_->clock = clock;
  if (clock == TimeKind::Realtime) core_->lastRealtime = Time::realtimeSinceStartupAsDouble();
  return *this;
}

Tween Tween::SetDelay(float seconds) {
  // Ignored once the tween has begun; negative delays become 0.
  if (core_ && !core_->started) core_->delay = seconds > 0 ? seconds : 0;
  return *this;
}

Tween Tween::SetId(std::string id) {
  if (core_) core_->id = std::move(id);
  return *this;
}

Tween Tween::SetTarget(Object* target) {
  if (!core_) return *this;
  core_->target = Ref<Object>(target);
  // Kept beside the reference so that having no target can be told apart from having lost one.
  core_->hasTarget = target != nullptr;
  return *this;
}

Tween Tween::SetAutoKill(bool autoKill) {
  if (core_) core_->autoKill = autoKill;
  return *this;
}

Tween Tween::SetRelative(bool relative) {
  // Startup reads the flag once to work out the end values, so changing it later would have no
  // effect on them.
  if (core_ && !core_->started) core_->relative = relative;
  return *this;
}

Tween Tween::OnStart(std::function<void()> callback) {
  if (core_) core_->onStart = std::move(callback);
  return *this;
}
Tween Tween::OnUpdate(std::function<void()> callback) {
  if (core_) core_->onUpdate = std::move(callback);
  return *this;
}
Tween Tween::OnStepComplete(std::function<void()> callback) {
  if (core_) core_->onStepComplete = std::move(callback);
  return *this;
}
Tween Tween::OnComplete(std::function<void()> callback) {
  if (core_) core_->onComplete = std::move(callback);
  return *this;
}
Tween Tween::OnKill(std::function<void()> callback) {
  if (core_) core_->onKill = std::move(callback);
  return *this;
}

void Tween::Play() {
  if (IsActive() && !core_->inSequence) core_->playing = true;
}

void Tween::Pause() {
  if (IsActive() && !core_->inSequence) core_->playing = false;
}

void Tween::TogglePause() {
  if (IsActive() && !core_->inSequence) core_->playing = !core_->playing;
}

void Tween::Restart(bool includeDelay) {
  if (!IsActive() || core_->inSequence) return;
  core_->Rewind();
  // Counts the delay as already waited, so the tween moves at once.
  if (!includeDelay) core_->delayElapsed = core_->delay;
  core_->playing = true;
}

void Tween::Rewind() {
  if (!IsActive() || core_->inSequence) return;
  core_->Rewind();
  core_->playing = false;
}

void Tween::Complete() {
  if (!IsActive() || core_->inSequence || core_->complete) return;
  if (core_->loops < 0) return;  // a tween repeating forever has no end to jump to
  core_->delayElapsed = core_->delay;
  core_->GotoPosition(core_->FullDuration());
  // Kill(false), because the jump above has already shown the end.
  if (core_->complete && core_->autoKill) core_->Kill(false);
}

void Tween::Kill(bool complete) {
  if (!IsActive() || core_->inSequence) return;
  core_->Kill(complete);
}

void Tween::Goto(float seconds, bool andPlay) {
  if (!IsActive() || core_->inSequence) return;
  core_->delayElapsed = core_->delay;
  // Lets a finished tween move again.
  core_->complete = false;
  core_->GotoPosition(seconds);
  // Set after the jump, so andPlay has the last word over anything a callback did to playing.
  core_->playing = andPlay;
}

float Tween::Duration(bool includeLoops) const {
  if (!core_) return 0;
  if (!includeLoops) return core_->duration;
  return static_cast<float>(core_->FullDuration());
}

float Tween::Elapsed(bool includeLoops) const {
  if (!core_) return 0;
  if (includeLoops || core_->duration <= 0) return static_cast<float>(core_->position);
  const double d = core_->duration;
  double local = std::fmod(core_->position, d);
  // At the exact end of a loop fmod gives 0, which would read as a fresh start. With duration 2,
  // position 5 gives 1, position 4 gives 2, and only position 0 gives 0.
  if (local == 0 && core_->position > 0) local = d;
  return static_cast<float>(local);
}

float Tween::ElapsedPercentage(bool includeLoops) const {
  if (!core_) return 0;
  const double total = includeLoops ? core_->FullDuration() : core_->duration;
  // A zero or endless total cannot be divided into a fraction, so the answer is 0 until complete,
  // then 1.
  if (!(total > 0) || std::isinf(total)) return core_->complete ? 1.0f : 0.0f;
  return static_cast<float>(Elapsed(includeLoops) / total);
}

const std::string& Tween::id() const { return core_ ? core_->id : kNoId; }

WaitUntil Tween::WaitForCompletion() const {
  // The condition holds its own share of the core, so it works after the handle is gone. An empty
  // handle is done at once, while a paused tween keeps the routine waiting.
  std::shared_ptr<detail::TweenCore> core = core_;
  return WaitUntil{[core] { return !core || core->killed || core->complete; }};
}

}  // namespace engine
