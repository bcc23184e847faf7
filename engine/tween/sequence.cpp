/*
 * Lays tweens and callbacks out as items ordered by start time and plays them by moving one time
 * value along that line. The Sequence methods check that a change is allowed, turn the tween into
 * an item and hand it to Place, which keeps the order and the total duration. During play, Apply
 * turns eased progress into a time, and ApplyTo brings the items to it, forwards or backwards from
 * shownTime_, the time last shown. Building has to be finished before the sequence starts, because
 * the adding methods ignore calls after that.
 */
#include "engine/tween/sequence.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

namespace detail {

// Callback items have no tween and are skipped; a nested sequence checks its own parts through the
// same virtual call.
bool SequenceCore::TargetAlive() const {
  if (!TweenCore::TargetAlive()) return false;
  // One dead target ends the whole sequence: its other parts may depend on it.
  for (const Item& item : items) {
    if (item.tween && !item.tween->TargetAlive()) return false;
  }
  return true;
}

void SequenceCore::Place(Item item) {
  // upper_bound lands behind equal starts, so items placed at the same time play in the order they
  // were added.
  auto it = std::upper_bound(items.begin(), items.end(), item.start,
                             [](double start, const Item& i) { return start < i.start; });
  if (item.tween) lastPlacedStart = item.start;
  duration = static_cast<float>(std::max<double>(duration, item.start + item.length));
  items.insert(it, std::move(item));
}

// Moves each item by the same amount, so the order holds without sorting.
void SequenceCore::Shift(double by) {
  for (Item& item : items) item.start += by;
  lastPlacedStart += by;
  duration = static_cast<float>(duration + by);
}

// The loop index and direction are not needed: a backward pass shows up as a time smaller than
// shownTime_.
void SequenceCore::Apply(float eased, int /*loopIndex*/, bool /*forward*/) {
  ApplyTo(static_cast<double>(eased) * duration);
}

void SequenceCore::OnLoopRestart() {
  if (!started) return;
  // Finish what the previous loop left (a long frame may have skipped the end), then put
  // every part back to its start, latest first, so shared properties end at their first value.
  ApplyTo(duration);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    it->fired = false;
    if (it->tween && it->tween->started) it->tween->Rewind();
  }
  shownTime_ = 0;
}

// Unlike OnLoopRestart, does not play the rest of the timeline first, so callbacks not yet reached
// stay silent.
void SequenceCore::OnRewind() {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    it->fired = false;
    if (it->tween && it->tween->started) it->tween->Rewind();
  }
  shownTime_ = 0;
}

void SequenceCore::ApplyTo(double time) {
  if (time >= shownTime_) {
    // killed is tested on each pass because a callback or a child's step may kill the sequence
    // midway.
    for (size_t i = 0; i < items.size() && !killed; ++i) {
      Item& item = items[i];
      if (time < item.start) break;  // ordered by start: nothing later has begun
      if (item.callback) {
        if (!item.fired) {
          // Marked before the call, so a nested ApplyTo that reaches this item does not run it
          // twice.
          item.fired = true;
          auto cb = item.callback;
          cb();
        }
        continue;
      }
      // An item starting at 1 with length 0.5 gets 0.2 at time 1.2, and 0.5 at time 3, so a long
      // frame still shows its end.
      const double local = std::min(time - item.start, item.length);
      TweenCore& t = *item.tween;
      // Skips a part already standing where it should be, except one at its end and not yet
      // complete, which still needs the step that finishes it.
      if (t.started && t.position == local && (t.complete || local < item.length)) continue;
      t.GotoPosition(local);
    }
  } else {
    // Runs last to first, so where parts share a property the earliest one writes last. Callbacks
    // do not run backwards and keep their fired mark.
    for (size_t i = items.size(); i-- > 0 && !killed;) {
      Item& item = items[i];
      if (!item.tween || !item.tween->started) continue;
      const double local = std::clamp(time - item.start, 0.0, item.length);
      TweenCore& t = *item.tween;
      if (t.position == local) continue;
      t.complete = false;
      t.GotoPosition(local);
    }
  }
  shownTime_ = time;
}

}  // namespace detail

bool Sequence::CanAdd(const Tween& tween, const char* what) const {
  if (!core_ || core_->killed) return false;
  if (core_->started) {
    Log::Error("Sequence::{}: the sequence has already begun", what);
    return false;
  }
  const auto& child = tween.core();
  if (!child || child->killed) return false;
  if (child.get() == core_.get()) {
    Log::Error("Sequence::{}: a sequence cannot contain itself", what);
    return false;
  }
  if (child->inSequence || child->started) {
    Log::Error("Sequence::{}: the tween already runs elsewhere", what);
    return false;
  }
  return true;
}

namespace {
detail::SequenceCore::Item ItemFor(const Tween& tween, double start) {
  detail::TweenCore& t = *tween.core();
  t.inSequence = true;
  // Play has no effect once inSequence is set, so a tween paused earlier is set playing here.
  t.playing = true;
  detail::SequenceCore::Item item;
  // The tween's own delay becomes part of its place on the timeline.
  item.start = start + t.delay;
  t.delay = 0;
  t.delayElapsed = 0;
  // An endless tween is given the length of a single run; its full duration would leave no end to
  // append after.
  item.length = t.loops < 0 ? t.duration : t.FullDuration();
  item.tween = tween.core();
  return item;
}
}  // namespace

Sequence Sequence::Append(const Tween& tween) {
  // With 2 seconds laid out, a tween with a 0.5 delay starts at 2.5.
  if (CanAdd(tween, "Append")) seq()->Place(ItemFor(tween, seq()->duration));
  return *this;
}

Sequence Sequence::Join(const Tween& tween) {
  if (CanAdd(tween, "Join")) seq()->Place(ItemFor(tween, seq()->lastPlacedStart));
  return *this;
}

Sequence Sequence::Insert(float atSeconds, const Tween& tween) {
  if (CanAdd(tween, "Insert")) seq()->Place(ItemFor(tween, std::max(0.0f, atSeconds)));
  return *this;
}

Sequence Sequence::Prepend(const Tween& tween) {
  if (!CanAdd(tween, "Prepend")) return *this;
  auto item = ItemFor(tween, 0);
  // Shifting comes before placing, or the new item would move too. Prepending a 1 second tween
  // with a 0.5 delay moves the others by 1.5 and starts the new one at 0.5.
  seq()->Shift(item.start + item.length);
  seq()->Place(std::move(item));
  return *this;
}

Sequence Sequence::AppendInterval(float seconds) {
  if (!core_ || core_->started || seconds <= 0) return *this;
  // Adds no item: the gap exists because the next Append starts at the longer duration.
  seq()->duration += seconds;
  return *this;
}

Sequence Sequence::PrependInterval(float seconds) {
  if (!core_ || core_->started || seconds <= 0) return *this;
  seq()->Shift(seconds);
  return *this;
}

Sequence Sequence::AppendCallback(std::function<void()> callback) {
  return InsertCallback(core_ ? core_->duration : 0, std::move(callback));
}

Sequence Sequence::InsertCallback(float atSeconds, std::function<void()> callback) {
  if (!core_ || core_->started || !callback) return *this;
  detail::SequenceCore::Item item;
  // A time past the end lengthens the sequence: at 5 on a 2 second timeline, the duration becomes
  // 5.
  item.start = std::max(0.0f, atSeconds);
  item.callback = std::move(callback);
  const double last = seq()->lastPlacedStart;
  seq()->Place(std::move(item));
  seq()->lastPlacedStart = last;  // Join refers to tweens, not callbacks
  return *this;
}

}  // namespace engine
