/*
 * Builds tweens and registers them with the current TweenManager, which starts moving them on a
 * later frame. Most shortcuts wrap a getter and a setter in a value tween through To; rotations
 * use their own core because each mode combines angles differently. Punches and shakes run a
 * linear 0 to 1 clock and add a computed offset to a captured base. Sequence and DelayedCall both
 * create a SequenceCore, and the bulk functions forward to the manager.
 */
#include "engine/tween/tweens.h"

#include <cmath>

#include "engine/core/random.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;

float ShortestTo(float from, float to) {
  // fmod keeps the sign of its first argument, so diff lies strictly between -360 and 360 and one
  // correction is enough. From 350 to 10: diff is -340, becomes 20, and the result is 370. The
  // result may lie outside 0 to 360 on purpose, since the interpolation needs a continuous path.
  float diff = std::fmod(to - from, 360.0f);
  if (diff > 180.0f) diff -= 360.0f;
  if (diff < -180.0f) diff += 360.0f;
  return from + diff;
}

// Rotation by euler angles in one of the rotate modes.
class RotateTween final : public detail::TweenCore {
 public:
  Transform* transform = nullptr;  // valid while the target lives
  bool local = false;
  RotateMode mode = RotateMode::Fast;
  // Target angles in the two Fast modes, and the amount to turn by in the two add modes. Fast
  // rewrites it in Startup.
  glm::vec3 end{0.0f};
  glm::vec3 startEuler{0.0f};
  glm::quat startRotation{1, 0, 0, 0};

  // Runs from EnsureStarted, after any delay, so the start is the rotation at that moment and not
  // the one at creation.
  void Startup() override {
    startRotation = local ? transform->localRotation() : transform->rotation();
    startEuler = Transform::QuatToEuler(startRotation);
    // FastBeyond360 keeps end as given, so going from 0 to 720 makes two full turns.
    if (mode == RotateMode::Fast) {
      end = glm::vec3(ShortestTo(startEuler.x, end.x), ShortestTo(startEuler.y, end.y), ShortestTo(startEuler.z, end.z));
    }
  }

  void Apply(float eased, int /*loopIndex*/, bool /*forward*/) override {
    // GotoPosition checks the target before OnStart runs, and Rewind does not check it at all, so
    // the raw transform pointer needs its own test here.
    if (!TargetAlive()) return;
    glm::quat q;
    switch (mode) {
      case RotateMode::Fast:
      case RotateMode::FastBeyond360:
        // Interpolates the angles rather than the quaternions, because a quaternion cannot
        // represent more than one turn. An eased value above 1 swings past the end.
        q = Transform::EulerToQuat(startEuler + (end - startEuler) * eased);
        break;
      case RotateMode::WorldAxisAdd:
        // Multiplying on the left applies the added turn after the start rotation, about the fixed
        // outer axes; with local set, those are the parent's axes. LocalAxisAdd multiplies on the
        // right, which turns about the object's own axes.
        q = Transform::EulerToQuat(end * eased) * startRotation;
        break;
      case RotateMode::LocalAxisAdd:
        q = startRotation * Transform::EulerToQuat(end * eased);
        break;
    }
    if (local) {
      transform->SetLocalRotation(q);
    } else {
      transform->SetRotation(q);
    }
  }
};

Tween AddRotate(Transform* t, const glm::vec3& to, float duration, RotateMode mode, bool local) {
  if (t == nullptr) return {};
  auto core = std::make_shared<RotateTween>();
  core->transform = t;
  core->local = local;
  core->mode = mode;
  core->end = to;
  // Zero, negative and NaN durations all become 0, which GotoPosition treats as a jump straight to
  // the end.
  core->duration = duration > 0 ? duration : 0;
  core->target = Ref<Object>(t);
  core->hasTarget = true;
  TweenManager::Current().Add(core);
  return Tween(core);
}

// A 0..1 clock driving an offset from a base captured when the tween begins.
Tween OffsetTween(Transform* t, float duration, std::function<glm::vec3(Transform*)> readBase,
                  std::function<void(Transform*, const glm::vec3&)> write,
                  std::function<glm::vec3(float)> offsetAt) {
  if (t == nullptr) return {};
  // Shared because the getter and the setter are separate closures: the first stores the base, the
  // second reads it on each step. Each write is base plus offset, so offsets do not accumulate,
  // but changes others make to the same property meanwhile are overwritten.
  auto base = std::make_shared<glm::vec3>(0.0f);
  return Tweens::To<float>(
             t,
             [t, base, readBase] {
               *base = readBase(t);
               // The clock's start value; the getter's real work is capturing the base.
               return 0.0f;
             },
             [t, base, write, offsetAt](const float& p) { write(t, *base + offsetAt(p)); }, 1.0f, duration)
      .SetEase(Ease::Linear);
}

}  // namespace

Tween Tweens::Float(float start, float end, float duration, std::function<void(float)> onValue) {
  // Without a target the tween does not stop when an object dies and Kill(target) cannot find it.
  // Whatever onValue captures must stay valid until the tween ends or is killed.
  return To<float>([start] { return start; }, [onValue](const float& v) { if (onValue) onValue(v); }, end, duration);
}

Tween Tweens::Fade(Object* target, std::function<glm::vec4()> getter, std::function<void(const glm::vec4&)> setter,
                   float endAlpha, float duration) {
  // Only alpha moves: colour changes made meanwhile by others are kept.
  return To<float>(
      target, [getter] { return getter().a; },
      [getter, setter](const float& a) {
        glm::vec4 c = getter();
        c.a = a;
        setter(c);
      },
      endAlpha, duration);
}

Tween Tweens::Color(Object* target, std::function<glm::vec4()> getter, std::function<void(const glm::vec4&)> setter,
                    const glm::vec4& endColor, float duration) {
  // Writes all four channels on each step, so a Fade running on the same colour shows only if it
  // is applied later in the frame.
  return To<glm::vec4>(target, std::move(getter), std::move(setter), endColor, duration);
}

engine::Sequence Tweens::Sequence() {
  auto core = std::make_shared<detail::SequenceCore>();
  // Linear keeps the sequence's progress proportional to elapsed time instead of bending the
  // timing of everything inside it.
  core->ease = Ease::Linear;
  TweenManager::Current().Add(core);
  return engine::Sequence(core);
}

Tween Tweens::DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
  auto core = std::make_shared<detail::SequenceCore>();
  core->ease = Ease::Linear;
  core->clock = ignoreTimeScale ? TimeKind::Unscaled : TimeKind::Scaled;
  // The wait is the duration of an empty sequence, not its delay field, and the callback is its
  // OnComplete. Killing it with complete = true therefore runs the callback early, while a plain
  // kill drops it. Even a zero delay does not call back from inside this function, because the
  // manager skips tweens created in the current frame.
  core->duration = delay > 0 ? delay : 0;
  core->onComplete = std::move(callback);
  TweenManager::Current().Add(core);
  return Tween(core);
}

// GET and SET are pasted into lambdas, so they may use only t and, in SET, the new value v.
// decay_t strips const and the reference from TYPE to give To a plain value type.
#define ENGINE_TRANSFORM_TWEEN(NAME, TYPE, GET, SET)                                              \
  Tween Tweens::NAME(Transform* t, TYPE to, float duration) {                                     \
    if (t == nullptr) return {};                                                                  \
    return To<std::decay_t<TYPE>>(                                                                \
        t, [t] { return GET; }, [t](const std::decay_t<TYPE>& v) { SET; }, to, duration);         \
  }

// The single-axis versions read the other two axes afresh on each write, so MoveX and MoveY can
// run together on one transform.
ENGINE_TRANSFORM_TWEEN(Move, const glm::vec3&, t->position(), t->SetPosition(v))
ENGINE_TRANSFORM_TWEEN(MoveX, float, t->position().x, (t->SetPosition({v, t->position().y, t->position().z})))
ENGINE_TRANSFORM_TWEEN(MoveY, float, t->position().y, (t->SetPosition({t->position().x, v, t->position().z})))
ENGINE_TRANSFORM_TWEEN(MoveZ, float, t->position().z, (t->SetPosition({t->position().x, t->position().y, v})))
ENGINE_TRANSFORM_TWEEN(LocalMove, const glm::vec3&, t->localPosition(), t->SetLocalPosition(v))
ENGINE_TRANSFORM_TWEEN(LocalMoveX, float, t->localPosition().x,
                       (t->SetLocalPosition({v, t->localPosition().y, t->localPosition().z})))
ENGINE_TRANSFORM_TWEEN(LocalMoveY, float, t->localPosition().y,
                       (t->SetLocalPosition({t->localPosition().x, v, t->localPosition().z})))
ENGINE_TRANSFORM_TWEEN(LocalMoveZ, float, t->localPosition().z,
                       (t->SetLocalPosition({t->localPosition().x, t->localPosition().y, v})))
ENGINE_TRANSFORM_TWEEN(Scale, const glm::vec3&, t->localScale(), t->SetLocalScale(v))
ENGINE_TRANSFORM_TWEEN(ScaleX, float, t->localScale().x, (t->SetLocalScale({v, t->localScale().y, t->localScale().z})))
ENGINE_TRANSFORM_TWEEN(ScaleY, float, t->localScale().y, (t->SetLocalScale({t->localScale().x, v, t->localScale().z})))
ENGINE_TRANSFORM_TWEEN(ScaleZ, float, t->localScale().z, (t->SetLocalScale({t->localScale().x, t->localScale().y, v})))
ENGINE_TRANSFORM_TWEEN(RotateQuaternion, const glm::quat&, t->rotation(), t->SetRotation(v))
ENGINE_TRANSFORM_TWEEN(LocalRotateQuaternion, const glm::quat&, t->localRotation(), t->SetLocalRotation(v))

#undef ENGINE_TRANSFORM_TWEEN

Tween Tweens::Scale(Transform* t, float to, float duration) { return Scale(t, glm::vec3(to), duration); }

Tween Tweens::Rotate(Transform* t, const glm::vec3& to, float duration, RotateMode mode) {
  return AddRotate(t, to, duration, mode, false);
}

Tween Tweens::LocalRotate(Transform* t, const glm::vec3& to, float duration, RotateMode mode) {
  return AddRotate(t, to, duration, mode, true);
}

namespace {
glm::vec3 Punch(const glm::vec3& punch, int vibrato, float p) {
  // Gives exactly zero at the end, and also for any p above 1, where 1 - p would turn negative.
  if (p >= 1.0f) return glm::vec3(0.0f);
  const float swings = static_cast<float>(vibrato > 0 ? vibrato : 1);
  // vibrato is the number of half swings over the whole duration, with alternating direction. With
  // vibrato 2, p = 0.25 gives 1 * 0.75 of the punch and p = 0.75 gives -1 * 0.25.
  return punch * (std::sin(p * swings * kPi) * (1.0f - p));
}
}  // namespace

Tween Tweens::PunchPosition(Transform* t, const glm::vec3& punch, float duration, int vibrato) {
  // Killing a punch midway without completing leaves the offset in place, and a punch that starts
  // during another takes the displaced position as its base. Completing the first one puts the
  // position back.
  return OffsetTween(
      t, duration, [](Transform* tr) { return tr->localPosition(); },
      [](Transform* tr, const glm::vec3& v) { tr->SetLocalPosition(v); },
      [punch, vibrato](float p) { return Punch(punch, vibrato, p); });
}

Tween Tweens::PunchScale(Transform* t, const glm::vec3& punch, float duration, int vibrato) {
  return OffsetTween(
      t, duration, [](Transform* tr) { return tr->localScale(); },
      [](Transform* tr, const glm::vec3& v) { tr->SetLocalScale(v); },
      [punch, vibrato](float p) { return Punch(punch, vibrato, p); });
}

Tween Tweens::ShakePosition(Transform* t, const glm::vec3& strength, float duration, int vibrato) {
  // A new random offset every 1/vibrato of the way, fading linearly to zero.
  auto last = std::make_shared<std::pair<int, glm::vec3>>(-1, glm::vec3(0.0f));
  const int steps = vibrato > 0 ? vibrato : 1;
  return OffsetTween(
      t, duration, [](Transform* tr) { return tr->localPosition(); },
      [](Transform* tr, const glm::vec3& v) { tr->SetLocalPosition(v); },
      [strength, steps, last](float p) {
        if (p >= 1.0f) return glm::vec3(0.0f);
        // With 10 steps, p = 0.37 falls in step 3 and its offset is scaled by 0.63. The stored
        // step starts at -1, so step 0 draws an offset too; between draws the direction is held.
        // The state is shared because the closure is const and may be copied.
        const int step = static_cast<int>(p * steps);
        if (step != last->first) {
          last->first = step;
          last->second = Random::insideUnitSphere() * strength;
        }
        return last->second * (1.0f - p);
      });
}

// This and the calls below look up the manager anew each time, so they act on whichever engine is
// current at that moment.
int Tweens::Kill(const Object* target, bool complete) { return TweenManager::Current().Kill(target, complete); }
int Tweens::KillById(std::string_view id, bool complete) { return TweenManager::Current().KillById(id, complete); }
int Tweens::KillAll(bool complete) { return TweenManager::Current().KillAll(complete); }
int Tweens::Pause(const Object* target) { return TweenManager::Current().Pause(target); }
int Tweens::Play(const Object* target) { return TweenManager::Current().Play(target); }
int Tweens::PauseAll() { return TweenManager::Current().PauseAll(); }
int Tweens::PlayAll() { return TweenManager::Current().PlayAll(); }
bool Tweens::IsTweening(const Object* target) { return TweenManager::Current().IsTweening(target); }
size_t Tweens::TotalActiveTweens() { return TweenManager::Current().activeCount(); }

}  // namespace engine
