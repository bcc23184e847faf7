// Wheel: the lucky wheel. The server has already chosen the next reward (its order in the
// spin record); the disc only spins toward that order's angle while the spin request is in
// flight, so the player never waits on a still wheel, and settles once the answer is in.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/ads/ui_ad_base.h"
#include "client/net/wire/records.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine

class Wheel : public engine::Behaviour<Wheel, UIAdBase> {
 public:
  static constexpr const char* kVideoType = "19";
  static constexpr const char* kInterType = "1003";
  static constexpr const char* kNoSpins = "没有抽奖次数啦，明天再来吧。";
  static constexpr const char* kNoVideo = "视频还没准备好";
  static constexpr const char* kVideoBroken = "视频播放异常，请重新观看";
  // The order that pays nothing: the disc lands on it and no reward panel follows.
  static constexpr int32_t kEmptyOrder = 6;
  static constexpr float kSpeedUpSeconds = 1.0f;
  static constexpr float kSettleSeconds = 0.8f;
  static constexpr float kFreeStep = 12.0f;     // degrees per frame while waiting
  static constexpr float kSettleSpeed = 270.0f; // degrees per second when settling

  engine::Ref<engine::Transform> wheel;
  engine::Ref<engine::Text> surplus;
  engine::Ref<engine::Button> spinButton;
  engine::Ref<engine::Button> closeButton;
  engine::Ref<engine::Button> signButton;
  // Easing from 0 at 0 to 1 at 1; smoothstep unless the layout brings its own.
  std::function<float(float)> curve;
  std::map<int32_t, float> angles;
  bool loading = false;
  bool running = false;
  float nextAngle = 0;
  int32_t nextChips = -1;
  bool doubled = false;

  void Awake() override;
  void Update() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                             double network_worth) override;

  void OnWheel();
  void OnClose();
  void GoCustomSign();
  // The disc's current angle in degrees.
  float Angle() const;

 private:
  enum class Phase { Idle, SpeedUp, Free, Settle };
  void StartSpin(float settle);
  void OnServerReturned(const std::shared_ptr<SpinSignBalance>& answer);
  void SetAngle(float z);
  void RunEnd();
  void RefreshSurplus();
  float Curve(float t) const;

  Phase phase_ = Phase::Idle;
  float t_ = 0, start_ = 0, z_ = 0, settle_ = 0, target_ = 0, delta_ = 0, duration_ = 0;
  bool wired_ = false;
};
