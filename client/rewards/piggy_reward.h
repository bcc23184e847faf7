// PiggyReward: the nine-cell lottery paid with tickets. The server draws the outcomes ahead of
// time; the panel runs a light over the cells while the claim is out and then marks the cells
// the claim paid, taking them from the outcomes it held before the answer replaced them.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/net/wire/config_bean.h"
#include "client/ui/ui_base.h"
#include "engine/core/object.h"
#include "engine/core/scheduler.h"
#include "glm/vec4.hpp"

namespace engine {
class Button;
class Image;
class Text;
class Transform;
}  // namespace engine
class ArmatureController;
struct ChipsBoxBean;

class PiggyReward : public engine::Behaviour<PiggyReward, UIBase> {
 public:
  static constexpr int kCells = 9;
  static constexpr int kMiddle = 4;
  static constexpr float kBigPrize = 3000.0f;
  static constexpr double kLightStep = 0.2;
  static constexpr double kLightMinimum = 3.0;
  // A lost connection ends the draw after these transfer retries instead of keeping the light
  // running until the network comes back.
  static constexpr int kTransferRetries = 2;

  // Scene data.
  engine::Ref<ArmatureController> armature;
  std::vector<engine::Ref<engine::Image>> items;  // the nine cells; children "ic", "Text", "Count", "Mask"
  engine::Ref<engine::Text> surplus;
  engine::Ref<engine::Text> balance;
  std::vector<std::string> sprites;  // five prize pictures, smallest first
  engine::Ref<engine::Transform> pig;  // where won prizes fly
  engine::Ref<engine::Button> oneButton;
  engine::Ref<engine::Button> twentyButton;
  engine::Ref<engine::Button> closeButton;
  glm::vec4 nor{235 / 255.0f, 243 / 255.0f, 255 / 255.0f, 1};
  glm::vec4 big{255 / 255.0f, 224 / 255.0f, 235 / 255.0f, 1};
  glm::vec4 sel{255 / 255.0f, 251 / 255.0f, 122 / 255.0f, 1};

  std::vector<wire::Ptr<RewardInfo>> rewards;  // arranged once per panel
  int last = -1;
  bool loading = false;
  bool success = false;

  // The configuration's nine rewards in cell order: the last order "9" in the middle, then each
  // of the first four cells swapped, on a coin toss, with one of the last four.
  static std::vector<wire::Ptr<RewardInfo>> Arrange(const std::vector<wire::Ptr<RewardInfo>>& configured);
  static int PictureIndex(float amount);
  // The outcomes a draw of `draws` tickets reveals: twenty tickets show twenty-five.
  static std::vector<int32_t> Revealed(const std::vector<int32_t>& next, int draws);

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnShowAnimatorFinished() override;
  void OnHideAnimatorFinished() override;
  void OnCloned(const engine::CloneMap& map) override;
  bool Block() override { return loading; }

  void OnDraw();
  void OnDraw20();
  void Close();
  bool LightRunning() const;
  // The drawn count of each cell after the last successful draw (0 for the others).
  const std::vector<int>& marked() const { return marked_; }

 private:
  void Refresh();
  void Draw(int count);
  void Answered(const std::shared_ptr<ChipsBoxBean>& answer);
  void LightStep();
  void EndLight();
  void FlyToPig(engine::Image* cell);
  void SetMask(int cell, bool on);

  std::vector<int32_t> revealing_;
  std::vector<int> marked_;
  double lightStarted_ = 0;
  engine::TaskHandle light_{};
  bool listening_ = false;
};
