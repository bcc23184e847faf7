// SkeletonAnimation: drives the animation player from the frame loop.
#include "engine/anim/skeleton_animation.h"

#include "engine/core/time.h"

namespace engine {

SkeletonAnimation::SkeletonAnimation(const SkeletonAnimation& other)
    : Behaviour<SkeletonAnimation>(other), useUnscaledTime_(other.useUnscaledTime_) {
  for (const AnimationClip& clip : other.player_.clips()) player_.AddClip(clip.name, clip.duration);
  player_.SetDefaultAnimation(other.player_.defaultAnimation());
  player_.SetTimeScale(other.player_.timeScale());
}

void SkeletonAnimation::Update() {
  player_.Advance(useUnscaledTime_ ? Time::unscaledDeltaTime() : Time::deltaTime());
}

// Listeners capture their owners; none may be called once this object is gone.
void SkeletonAnimation::OnDestroy() { player_.RemoveAllEventListeners(); }

}  // namespace engine
