// BlindBoxPanel: the blind box ("幸运盲盒"). The server has already decided how many of the
// three boxes the next opening wins (`next` of the shown record); a rewarded video pays for
// the opening, the boxes open one after another in a shuffled order, and the voucher prize
// follows the video's worth by that count's table. The shown record is only replaced once
// the prize is on screen, so the pool and the winner change after the player saw the result.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ads/ui_ad_base.h"
#include "client/net/wire/records.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class SkeletonAnimation;
class Text;
}  // namespace engine

namespace BlinkBox {

class BlindBoxPanel : public engine::Behaviour<BlindBoxPanel, UIAdBase> {
 public:
  static constexpr const char* kVideoType = "50";
  static constexpr const char* kNativeType = "2007";
  static constexpr float kNativeLift = 340.0f;
  static constexpr const char* kOpenFailed = "打开幸运盲盒失败，请稍后重试";
  static constexpr const char* kNoOpenings = "今天次数已用完，明天再来吧";
  static constexpr float kBoxDelay = 1.0f;     // between two boxes, unscaled seconds
  static constexpr float kResultDelay = 2.0f;  // after the last box

  engine::Ref<engine::Text> txt_pool;
  engine::Ref<engine::Text> txt_name;
  engine::Ref<engine::Text> txt_times;
  engine::Ref<engine::Text> txt_reward;
  engine::Ref<engine::Image> img_icon;
  engine::Ref<engine::SkeletonAnimation> ani_1, ani_2, ani_3;
  engine::Ref<engine::Button> btn_open, btn_rule, btn_list, btn_close;
  // The part the native ad pushes up.
  engine::Ref<engine::RectTransform> aniPart;

  std::shared_ptr<BlindBox> blindBoxInfo;
  std::shared_ptr<BlindBox> blindBoxInfo_Next;
  std::shared_ptr<Balance> balance;
  bool loading = false;
  bool playing = false;

  // "open_2" for each winning box, "open_3" for the rest, before the shuffle.
  static std::vector<std::string> AnimationNames(int32_t wins);
  // Moves every entry: position k swaps with one drawn from [0, k), from the last down to 1.
  static void Shuffle(std::vector<std::string>& names);
  // The voucher prize of an opening with `wins` winning boxes for a video worth `value`.
  static int32_t Prize(const BlindBox& box, int32_t wins, double value);

  void Awake() override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnShow(const std::any& data) override;
  void OnHide() override;
  void OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                             double network_worth) override;

  void OnClickOpen();
  void OnClickRule();
  void OnClickList();
  void OnClickClose();

  // The animation names the three boxes were last asked to play, in box order.
  const std::vector<std::string>& playedNames() const { return played_; }

 private:
  void BindChildren();
  void Reset();
  void Draw();
  void StartBlinkBox(double value);
  void ShowResult(double value);
  void PlayOn(engine::SkeletonAnimation* box, const std::string& name, bool loop);
  engine::SkeletonAnimation* Box(int index) const;

  bool bound_ = false;
  std::vector<std::string> played_;
};

}  // namespace BlinkBox
