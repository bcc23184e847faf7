// HeadlessBot: the player of the headless run. It taps a blank spot to start each level,
// earns what ads pay through the panels a person would use (out of lives, the life-refill
// panel and its video; on some levels the auto-cut panel),
// swipes across every sliceable object that comes within reach in a direction the object
// accepts, and at the level's end works the level-complete panel: it waits until the server
// accepted the level, on some levels opens the level-clear red packet through its video, and
// goes on with the panel's OK (or the red packet's claim button, which loads the next level).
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
class UIManager;
namespace engine {
class Button;
}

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
  // Life videos the server paid, and auto-cut switches it granted, over the whole run.
  int32_t lifeVideos() const { return lifeVideos_; }
  int32_t autoCutSwitches() const { return autoCutSwitches_; }
  // Red-packet money of the life videos the server accepted, as the client reckoned it.
  int64_t videoChips() const { return videoChips_; }
  // Presses what the level-complete panel offers to go on (its OK, or the opened level-clear
  // packet's claim button) until the next level's scene has loaded.
  void NextLevel();
  // NextLevel was asked and the next level's scene is not there yet.
  bool leaving() const { return state_ == State::Leaving; }
  // Level-clear red packets the server paid over the whole run.
  int32_t levelClearPackets() const { return levelClearPackets_; }

  uint64_t seed = 0;
  // Waits until a target is on the screen before swiping at it, as a person must (the
  // window's demo); off, it cuts whatever is within reach.
  bool onScreenOnly = false;

 private:
  enum class State { Idle, Splash, WaitPrompt, Playing, Completing, Done, Leaving };

  void TapToStart();
  void LogInThroughSplash(float dt);
  // Presses at `screen` this frame and lets go the next; true while a tap is under way.
  bool TapUi(const glm::vec2* screen);
  void Swipe();
  SlashItem* PickTarget() const;
  float PickAngle(SlashItem* item);
  glm::vec2 ScreenOf(const glm::vec3& world) const;
  // Presses the screen at `spot`; the release follows in the next frame.
  void Press(glm::vec2 spot);
  // Works the open ad panel, if one is on top; true while one is.
  bool HandlePanel();
  bool WantsAutoCut() const;
  bool WantsLevelClear() const;
  void FinishLevel();
  void LeaveLevel();
  // Taps a button of the UI once its panel is in place; true when a tap went out.
  bool TapButton(engine::Button* button);

  State state_ = State::Idle;
  std::mt19937_64 rng_;
  int32_t cuts_ = 0;
  bool tapHeld_ = false;
  float tapCooldown_ = 0.0f;
  glm::vec2 tapSpot_{0.0f};
  bool autoCutAsked_ = false;
  bool autoCutPressed_ = false;
  int32_t lifeVideos_ = 0;
  engine::Ref<UIManager> listenedUi_;
  int32_t autoCutSwitches_ = 0;
  int64_t videoChips_ = 0;
  int32_t levelClearPackets_ = 0;
  bool levelClearAsked_ = false;
  engine::Ref<engine::Component> leavingLevel_;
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
