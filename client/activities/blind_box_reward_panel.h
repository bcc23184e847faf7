// BlindBoxRewardPanel: the blind box's history of pool winners. The newest winner sits on the
// top card; every earlier one gets a row made from the row template.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "client/net/wire/records.h"
#include "client/ui/ui_base.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

namespace BlinkBox {

class BlindBoxRewardPanel : public engine::Behaviour<BlindBoxRewardPanel, UIBase> {
 public:
  engine::Ref<engine::GameObject> img_top;
  engine::Ref<engine::Image> img_icon;
  engine::Ref<engine::Text> txt_name, txt_time, txt_reward;
  engine::Ref<engine::Transform> content;
  // The row every further winner is copied from; lives outside the list, inactive.
  engine::Ref<engine::GameObject> item;
  engine::Ref<engine::Button> btn_close;
  // History answers that brought a list (for the headless run's tally).
  int32_t answers = 0;

  // A row's description for a winner (the name is escaped: it comes from other players).
  static std::string RowDesc(const BlindBoxRecent& entry);

  void Awake() override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnShow(const std::any& data) override;

  void Fill(const ::BlindBoxHistory& history);

 private:
  void BindChildren();
  bool bound_ = false;
};

// The rules page: only its close button does anything.
class BlindBoxRulePanel : public engine::Behaviour<BlindBoxRulePanel, UIBase> {
 public:
  engine::Ref<engine::Button> btn_close;
  void Awake() override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnShow(const std::any& data) override;

 private:
  void BindChildren();
  bool bound_ = false;
};

}  // namespace BlinkBox
