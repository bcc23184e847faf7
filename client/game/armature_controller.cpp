// ArmatureController: repeat-with-pause playback of the default animation.
#include "client/game/armature_controller.h"

#include "engine/core/scheduler.h"

// The animation pointer, listener id and pending task stay at their defaults, so destroying the
// copy does not touch what the original registered.
ArmatureController::ArmatureController(const ArmatureController& other)
    : engine::Behaviour<ArmatureController>(other),
      useUnscaleDeltaTime(other.useUnscaleDeltaTime),
      intervals(other.intervals) {}

void ArmatureController::Awake() { armature_ = GetComponent<engine::SkeletonAnimation>(); }

void ArmatureController::Start() {
  if (armature_ == nullptr) return;
  armature_->SetUseUnscaledTime(useUnscaleDeltaTime);
  ResetArmature();
  // Each play runs the clip once, so this completion event is what keeps the repetition going.
  listener_ = armature_->AddEventListener(engine::AnimationPlayer::kComplete,
                                          [this](const engine::AnimationEvent&) { OnComplete(); });
}

void ArmatureController::OnDestroy() {
  engine::Scheduler::Current().Cancel(pending_);
  // The listener captures a bare this and must not outlive the component; id 0 means Start
  // registered none.
  if (armature_ != nullptr && listener_ != 0) armature_->RemoveEventListener(listener_);
}

// Uses armature_ unchecked, so callers test it for null first.
void ArmatureController::ResetArmature() {
  armature_->Stop();
  if (!armature_->defaultAnimation().empty()) armature_->Play(armature_->defaultAnimation(), 1);
}

float ArmatureController::IntervalOf(const std::string& name) const {
  for (const ArmatureIntervalData& entry : intervals) {
    if (entry.name == name) return entry.interval;
  }
  // A clip without an entry gets 0, which OnComplete takes as replay at once.
  return 0.0f;
}

void ArmatureController::OnComplete() {
  if (!gameObject()->activeInHierarchy() || armature_ == nullptr || armature_->isPlaying()) return;
  const std::string clip = armature_->defaultAnimation();
  const float interval = IntervalOf(clip);
  if (interval > 0.0f) {
    // Real time: the pause between plays is the same whether or not a panel holds the game.
    engine::Ref<ArmatureController> self(this);
    pending_ = engine::Scheduler::Current().Delay(
        interval, engine::TimeKind::Realtime,
        [self, clip]() {
          // Checked again because the object may have gone or been deactivated during the pause.
          // Returning here schedules nothing further, so the repetition rests until something
          // plays a clip again.
          if (!self || !self->gameObject()->activeInHierarchy() || self->armature_ == nullptr) return;
          self->armature_->Play(clip, 1);
        },
        this);
  } else {
    armature_->Play(clip, 1);
  }
}

void ArmatureController::StopArmature() {
  if (armature_ != nullptr && armature_->isPlaying()) armature_->Stop();
}

void ArmatureController::StartArmature() {
  if (armature_ != nullptr && !armature_->isPlaying()) ResetArmature();
}
