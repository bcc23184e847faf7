// Sequence: tweens, intervals and callbacks laid out on one timeline, played as one tween
// (its own loops, ease, clock and callbacks). Append places at the end, Join alongside the
// last tween placed, Insert at a given time, Prepend at the start (pushing the rest back).
// A tween placed in a sequence is run by it alone: controlling it directly does nothing.
// Sequences ease linearly unless told otherwise, and cannot be changed once they have begun.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/tween.h"

namespace engine {

namespace detail {

class SequenceCore final : public TweenCore {
 public:
  struct Item {
    double start = 0;
    double length = 0;
    std::shared_ptr<TweenCore> tween;
    std::function<void()> callback;
    bool fired = false;
  };
  std::vector<Item> items;
  double lastPlacedStart = 0;

  bool TargetAlive() const override;
  void Apply(float eased, int loopIndex, bool forward) override;
  void OnLoopRestart() override;
  void OnRewind() override;

  // Places an item, keeping items ordered by start time (stable for equal starts).
  void Place(Item item);
  void Shift(double by);

 private:
  void ApplyTo(double time);
  double shownTime_ = 0;
};

}  // namespace detail

class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(std::shared_ptr<detail::SequenceCore> core) : Tween(core) {}

  Sequence Append(const Tween& tween);
  Sequence Join(const Tween& tween);
  Sequence Insert(float atSeconds, const Tween& tween);
  Sequence Prepend(const Tween& tween);
  Sequence AppendInterval(float seconds);
  Sequence PrependInterval(float seconds);
  Sequence AppendCallback(std::function<void()> callback);
  Sequence InsertCallback(float atSeconds, std::function<void()> callback);

  Sequence SetEase(Ease ease) { return Wrap(Tween::SetEase(ease)); }
  Sequence SetLoops(int loops, LoopType type = LoopType::Restart) { return Wrap(Tween::SetLoops(loops, type)); }
  Sequence SetUpdate(bool unscaled) { return Wrap(Tween::SetUpdate(unscaled)); }
  Sequence SetUpdate(TimeKind clock) { return Wrap(Tween::SetUpdate(clock)); }
  Sequence SetDelay(float seconds) { return Wrap(Tween::SetDelay(seconds)); }
  Sequence SetId(std::string id) { return Wrap(Tween::SetId(std::move(id))); }
  Sequence SetTarget(Object* target) { return Wrap(Tween::SetTarget(target)); }
  Sequence SetAutoKill(bool autoKill) { return Wrap(Tween::SetAutoKill(autoKill)); }
  Sequence OnStart(std::function<void()> cb) { return Wrap(Tween::OnStart(std::move(cb))); }
  Sequence OnUpdate(std::function<void()> cb) { return Wrap(Tween::OnUpdate(std::move(cb))); }
  Sequence OnStepComplete(std::function<void()> cb) { return Wrap(Tween::OnStepComplete(std::move(cb))); }
  Sequence OnComplete(std::function<void()> cb) { return Wrap(Tween::OnComplete(std::move(cb))); }
  Sequence OnKill(std::function<void()> cb) { return Wrap(Tween::OnKill(std::move(cb))); }

 private:
  Sequence Wrap(const Tween&) const { return *this; }
  detail::SequenceCore* seq() const { return static_cast<detail::SequenceCore*>(core_.get()); }
  bool CanAdd(const Tween& tween, const char* what) const;
};

}  // namespace engine
