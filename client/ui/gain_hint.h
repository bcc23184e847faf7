// GainHint: what a cut earned, where it happened — a floating "+{0}" text that pops out
// near the cut object's screen position and rises, and a particle burst at its world
// position, in one style for money and another for chips; a cut that earns nothing gets a
// small neutral burst. Everything is pooled and handed back after 2 s of unscaled time, so
// a fast series of cuts allocates nothing once the pools are warm.
#pragma once

#include "client/config/reward_config.h"
#include "client/ui/object_pool.h"
#include "engine/core/camera.h"
#include "engine/core/component.h"

#include <glm/glm.hpp>

#include <memory>

class GainHint : public engine::Behaviour<GainHint> {
 public:
  using Pool = ObjectPool<engine::Ref<engine::GameObject>>;
  static constexpr int kHintPoolSize = 8;
  static constexpr int kRegularPoolSize = 4;
  static constexpr float kReturnSeconds = 2.0f;

  engine::Ref<engine::Camera> uiCamera;
  // Templates; any left unset gets a plain default look when the hint layer starts.
  engine::Ref<engine::GameObject> moneyHintModel, chipsHintModel;
  engine::Ref<engine::GameObject> moneyEffectModel, chipsEffectModel, regularEffectModel;

  void Hint(const RewardConfig& reward, glm::vec3 worldPosition);
  void MoneyHint(const RewardConfig& reward, glm::vec3 worldPosition);
  void ChipsHint(const RewardConfig& reward, glm::vec3 worldPosition);
  void OtherHint(glm::vec3 worldPosition);

  Pool* moneyHintPool() const { return moneyHintPool_.get(); }
  Pool* chipsHintPool() const { return chipsHintPool_.get(); }
  Pool* moneyEffectPool() const { return moneyEffectPool_.get(); }
  Pool* chipsEffectPool() const { return chipsEffectPool_.get(); }
  Pool* regularEffectPool() const { return regularEffectPool_.get(); }

  GainHint() = default;
  GainHint(const GainHint& other);
  void Start() override;
  void OnCloned(const engine::CloneMap& map) override;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  void BuildPools();
  void ShowText(Pool& pool, const RewardConfig& reward, glm::vec3 worldPosition);
  void ShowEffect(Pool& pool, glm::vec3 worldPosition, bool small);
  void ReturnLater(Pool* pool, engine::GameObject* go);

  std::shared_ptr<Pool> moneyHintPool_, chipsHintPool_, moneyEffectPool_, chipsEffectPool_, regularEffectPool_;
};
