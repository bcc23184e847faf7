// SkeletonAnimation: the scene component of the skeletal-animation stand-in.
//
// Designers' armatures reach the game as a clip table (names and durations) and a default
// clip; the component advances its AnimationPlayer once a frame on the clock the object
// asks for: scaled game time by default, or unscaled time for HUD and panel effects that
// must keep moving while an open panel holds the game at time scale 0.
#pragma once

#include <cstdint>
#include <string>

#include "engine/anim/animation_player.h"
#include "engine/core/component.h"

namespace engine {

class SkeletonAnimation : public Behaviour<SkeletonAnimation> {
 public:
  SkeletonAnimation() = default;
  // A copy takes the clip table, default clip, speed and clock choice; never the listeners
  // (they belong to the original's neighbours) nor the play state.
  SkeletonAnimation(const SkeletonAnimation& other);

  AnimationPlayer& player() { return player_; }
  const AnimationPlayer& player() const { return player_; }

  bool useUnscaledTime() const { return useUnscaledTime_; }
  void SetUseUnscaledTime(bool unscaled) { useUnscaledTime_ = unscaled; }

  // Shorthands for the calls game code makes most.
  bool Play(const std::string& name, int32_t playTimes = 0) { return player_.Play(name, playTimes); }
  void Stop() { player_.Stop(); }
  bool isPlaying() const { return player_.isPlaying(); }
  const std::string& defaultAnimation() const { return player_.defaultAnimation(); }
  int32_t AddEventListener(const std::string& type, AnimationPlayer::Listener listener) {
    return player_.AddEventListener(type, std::move(listener));
  }
  void RemoveEventListener(int32_t id) { player_.RemoveEventListener(id); }

  void Update() override;
  void OnDestroy() override;

 private:
  AnimationPlayer player_;
  bool useUnscaledTime_ = false;
};

}  // namespace engine
