// InvitePanel: the task page: milestone tasks for numbers of counted invitees (four small ones
// and a large one), the friends list, and five invite slots showing the first friends. It runs
// whenever its object is activated; no panel operation opens it.
#pragma once

#include <string>

#include "client/activities/invite_list.h"
#include "client/ads/ui_ad_base.h"
#include "client/net/wire/records.h"

namespace Com::Invite {

class InviteController;

class InvitePanel : public engine::Behaviour<InvitePanel, UIAdBase> {
 public:
  static constexpr float kBarWidth = 420;
  static constexpr float kBarHeight = 32;
  static constexpr float kRowHeight = 140;
  static constexpr int kSlots = 5;
  static constexpr const char* kNotDue = "未满足提现条件";

  // What the large task shows for a count of counted invitees.
  struct LargeTaskView {
    int32_t successes = 0;  // at most the target
    int32_t target = 0;
    int32_t left = 0;       // invitees still needed, never below 0
    float barWidth = 0;
    std::string process;    // "{0}/{1}"
    std::string desc;
  };
  static LargeTaskView LargeTask(int32_t successes, float target);
  // Whether `successes` counted invitees reach a task's target (rounded up).
  static bool Reaches(int32_t successes, float target);

  bool loading = false;       // a small task's claim is out
  bool largeLoading = false;  // the large task's claim is out
  int tab = -1;               // 0 tasks, 1 friends
  InviteList friends;

  void Awake() override;
  void OnEnable() override;
  bool Block() override { return loading; }
  void OnInfo(std::shared_ptr<InviteInfoBean> info);
  void SelectTab(int index);
  void ClaimSmall(const std::string& key);
  void ClaimLarge();

 private:
  void DrawFriends();
  void DrawSmallTasks();
  void DrawLargeTask();
  engine::Ref<InviteController> controller_;
  bool pulsing_ = false;
};

}  // namespace Com::Invite
