// TweenManager: the per-engine list of running tweens, advanced once a frame in the
// engine's tween phase. Reached through Tweens (tweens.h); tests may use it directly.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/tween/tween.h"

namespace engine {

class TweenManager final : public Subsystem {
 public:
  explicit TweenManager(Engine& engine);
  ~TweenManager() override;

  static TweenManager& Current();

  void Add(const std::shared_ptr<detail::TweenCore>& tween);
  void Update();

  // Each returns how many tweens it touched.
  int Kill(const Object* target, bool complete);
  int KillById(std::string_view id, bool complete);
  int KillAll(bool complete);
  int Pause(const Object* target);
  int Play(const Object* target);
  int PauseAll();
  int PlayAll();
  bool IsTweening(const Object* target) const;
  std::vector<Tween> TweensOf(const Object* target) const;
  // Tweens not yet killed (finished ones kept by SetAutoKill(false) included).
  size_t activeCount() const;

 private:
  template <class Pred, class Fn>
  int ForEach(Pred&& pred, Fn&& fn);
  void Compact();

  Engine& engine_;
  Engine::HookId hook_ = 0;
  std::vector<std::shared_ptr<detail::TweenCore>> tweens_;
  int updating_ = 0;
};

}  // namespace engine
