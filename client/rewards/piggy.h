// Piggy: the voucher box. Once a day, with enough in it, the player empties it and receives
// the configured share; the share shown is taken from the box before the answer replaces it.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "client/ui/ui_base.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
class RectTransform;
class Text;
}  // namespace engine
class ArmatureController;
struct ChipsBoxBean;

class Piggy : public engine::Behaviour<Piggy, UIBase> {
 public:
  static constexpr float kOverlayDelay = 2.0f;

  // Scene data.
  engine::Ref<engine::Text> balance;
  engine::Ref<engine::Text> about;
  engine::Ref<engine::RectTransform> parent;
  engine::Ref<engine::Button> btnClaim;
  engine::Ref<engine::Text> btnClaimText;
  engine::Ref<engine::GameObject> btnClaimLine;
  engine::Ref<engine::Button> closeButton;
  engine::Ref<ArmatureController> armature;

  bool loading = false;

  // What emptying a box of `chips` pays at `rate`.
  static int64_t Share(int64_t chips, float rate);

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnShowAnimatorFinished() override;
  void OnHideAnimatorFinished() override;
  void OnCloned(const engine::CloneMap& map) override;
  bool Block() override { return loading; }

  void OnClaim();
  void Close();

 private:
  void Refresh();
  void Answered(const std::shared_ptr<ChipsBoxBean>& answer);
  bool listening_ = false;
};
