// HeadlessBot: the player of the headless run. It taps a blank spot to start each level,
// swipes across every sliceable object that comes within reach in a direction the object
// accepts, and at the level's end does what the level-complete panel's OK button does:
// sends the final level report, waits until the server accepted it, and loads the next level.
//
// It plays only through the engine's input queue, like a finger: what it cuts is decided
// by the same stroke tests a person's swipes go through. Its own draws (which accepted
// direction, where on the screen) come from its own seeded generator, so a seeded run
// repeats exactly.
#pragma once

#include <cstdint>
#include <random>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"

class SlashItem;

class HeadlessBot : public engine::Behaviour<HeadlessBot> {
 public:
  // Frames one swipe takes from touch-down to lift-off.
  static constexpr int kSwipeFrames = 5;
  // Half the swipe's length, in world units at the object's depth.
  static constexpr float kSwipeHalfLength = 0.22f;

  void Start() override;
  void Update() override;

  // Arms the bot for the splash: on the login screen it ticks the consent box if needed and
  // taps the WeChat button, as a player does on a fresh install.
  void BeginStartup();
  // WeChat login taps made on the splash so far.
  int32_t wechatTaps() const { return wechatTaps_; }

  // Arms the bot for a level in the game scene that is loading or loaded.
  void BeginLevel();
  // The level ended and the server accepted its final report.
  bool levelDone() const { return state_ == State::Done; }
  int32_t levelCuts() const { return cuts_; }
  // Red-packet money of the life videos the server accepted, as the client reckoned it.
  int64_t videoChips() const { return videoChips_; }
  // Presses the level-complete panel's OK: loads the next level.
  void NextLevel();

  uint64_t seed = 0;
  // Waits until a target is on the screen before swiping at it, as a person must (the
  // window's demo); off, it cuts whatever is within reach.
  bool onScreenOnly = false;

 private:
  enum class State { Idle, Splash, WaitPrompt, Playing, Completing, Done };

  void TapToStart();
  void LogInThroughSplash(float dt);
  // Presses at `screen` this frame and lets go the next; true while a tap is under way.
  bool TapUi(const glm::vec2* screen);
  void Swipe();
  SlashItem* PickTarget() const;
  float PickAngle(SlashItem* item);
  glm::vec2 ScreenOf(const glm::vec3& world) const;
  bool ReplenishLives();

  State state_ = State::Idle;
  std::mt19937_64 rng_;
  int32_t cuts_ = 0;
  bool tapHeld_ = false;
  float tapCooldown_ = 0.0f;
  bool endSent_ = false;
  bool lifeRequested_ = false;
  int64_t videoChips_ = 0;
  // The swipe in progress: its target, direction and the frame it is on.
  engine::Ref<SlashItem> target_;
  glm::vec3 direction_{1.0f, 0.0f, 0.0f};
  int swipeFrame_ = -1;
  glm::vec3 lastCentre_{0.0f};
  glm::vec2 lastFinger_{0.0f};
  float swipeCooldown_ = 0.0f;
  // The splash's taps.
  float uiCooldown_ = 0.0f;
  bool uiHeld_ = false;
  glm::vec2 uiPoint_{0.0f};
  int32_t wechatTaps_ = 0;
  bool awaitingWeChat_ = false;
};
