// InviteRankRewardPanel: the reward table of the chosen tab, one row per range of places.
#pragma once

#include <string>

#include "client/activities/invite_rank_api.h"
#include "client/ui/ui_base.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
class Image;
class Transform;
}  // namespace engine

namespace InviteRank {

class InviteRankRewardPanel : public engine::Behaviour<InviteRankRewardPanel, UIBase> {
 public:
  int32_t index = -1;
  std::string select = "rank_tab_select";
  std::string normal = "rank_tab_normal";
  engine::Ref<engine::Image> tab_lucky;
  engine::Ref<engine::Image> tab_score;
  engine::Ref<engine::Transform> content;  // where the rows go
  engine::Ref<engine::GameObject> item;    // the row template, with "rank" and "reward" texts

  // "第{0}名" for a single place, "第{0}-{1}名" for a range.
  static std::string RangeText(const InviteRankConfigItemModel& range);

  void Start() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;
  void SelectTab(int32_t tab);
  void Draw();

 private:
  void Close();
  void SelectLucky() { SelectTab(kLucky); }
  void SelectPoint() { SelectTab(kPoint); }
  bool wired_ = false;
};

}  // namespace InviteRank
