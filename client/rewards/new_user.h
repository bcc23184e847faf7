// NewUser: the seven-day task board of a new player. Four tasks a day (sign-ins, videos
// watched, gold ingots cut, wheel spins) earn contribution points; two redemptions pay
// vouchers once the points reach their need. From the third day on a claim costs a video.
// The sixth and seventh days stay locked until enough earlier days are completed.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "client/ads/ui_ad_base.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
class RectTransform;
class Text;
}  // namespace engine
struct TaskBean;

class NewUser : public engine::Behaviour<NewUser, UIAdBase> {
 public:
  static constexpr int kDays = 7;
  static constexpr int kTasks = 4;
  static constexpr const char* kVideoType = "25";
  static constexpr float kOverlayDelay = 2.0f;
  // Days before this one (0-based) are claimed without a video.
  static constexpr int32_t kVideoFromDay = 2;
  // Where the claim text sits beside the video mark.
  static constexpr float kMarkTextX = 43.0f;
  static constexpr const char* kNotEnough = "贡献值不足";
  static constexpr const char* kRedeemed = "领取成功";
  static constexpr const char* kLocked = "前置任务未完成";

  // Colours of a day tab's number: selected, open, locked.
  glm::vec4 nor{57 / 255.0f, 169 / 255.0f, 255 / 255.0f, 1};
  glm::vec4 red{254 / 255.0f, 30 / 255.0f, 104 / 255.0f, 1};
  glm::vec4 dis{179 / 255.0f, 179 / 255.0f, 179 / 255.0f, 1};

  // Scene data.
  std::vector<std::string> btnStates;  // redemption button: ready, not enough points
  engine::Ref<engine::Text> t50, d50, t100, d100;  // reward and need texts
  engine::Ref<engine::GameObject> c50, c100;       // claimed marks
  engine::Ref<engine::Button> b50, b100;
  engine::Ref<engine::RectTransform> g50, g100;    // layout groups
  engine::Ref<engine::Text> balance;
  std::vector<engine::Ref<engine::GameObject>> days;   // tabs; children "Text", "day", "dot"
  std::vector<engine::Ref<engine::GameObject>> items;  // rows; "Title", "Icon", "bt", "Claimed", "btnGo", "btnClaim"
  std::vector<std::string> sprites;                    // tab pictures: open, locked, selected
  std::vector<std::string> icons;                      // task icons in order
  engine::Ref<engine::Button> closeButton;

  int32_t level = 0;           // the selected day, 0-based
  int32_t completedLevel = 0;  // the highest completed day seen
  int32_t clickOrder = 0;      // the task whose video is playing
  bool loading = false;

  // Whether day `d` (0-based) can be opened once the highest completed day seen is `completed`.
  static bool IsDayOpen(int32_t d, int32_t completed);
  // A task's title for its order (1 sign-ins, 2 videos, 3 ingots, 4 spins) and target.
  static std::string TaskTitle(int32_t order, int32_t target);
  // The day's target of the task of `order` (0 when the configuration has none).
  static int32_t TaskTarget(int32_t order, int32_t d);

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;
  void OnRewardedVideoClosed(const std::string& ad_source, const std::string& network_id,
                             double network_worth) override;
  bool Block() override { return loading; }

  void RefreshPoints();
  void RefreshDays();
  void RefreshItems();
  void OnDay(int32_t d);
  void OnRedeem(int32_t order);
  void OnGo(int32_t order);
  void OnClaim(int32_t order);
  void Close();

 private:
  void Claimed(const std::shared_ptr<TaskBean>& answer);
  void Redeemed(const std::shared_ptr<TaskBean>& answer);
  bool wired_ = false;
};
