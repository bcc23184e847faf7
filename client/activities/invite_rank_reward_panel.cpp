/*
 * Lists what each range of places pays on the chosen tab. SelectTab repaints the tabs and calls
 * Draw, which discards the old rows and clones the `item` template once for each range in the
 * table. The panel sends no request itself: it draws from InviteRankApi::config_data as it stands
 * at that moment, and without a table it adds no rows.
 */
#include "client/activities/invite_rank_reward_panel.h"

#include "client/activities/button_wiring.h"
#include "client/ui/ui_manager.h"
#include "client/util/text_format.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace InviteRank {

namespace {

void SetChildText(engine::GameObject* row, const char* name, const std::string& text) {
  engine::Transform* t = row->transform()->Find(name);
  // A missing child, or one without a Text, is passed over, so a layout may leave out either
  // label.
  if (auto* label = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr) label->SetText(text);
}

}  // namespace

std::string InviteRankRewardPanel::RangeText(const InviteRankConfigItemModel& range) {
  // A range [4,4] gives "第4名" and [4,10] gives "第4-10名". Without both ends the text is empty,
  // though Draw still makes the row.
  if (!range.rank || range.rank->size() < 2) return {};
  const int32_t first = (*range.rank)[0];
  const int32_t last = (*range.rank)[1];
  return first == last ? TextFormat::Format("第{0}名", first) : TextFormat::Format("第{0}-{1}名", first, last);
}

void InviteRankRewardPanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(tab_lucky);
  map.Remap(tab_score);
  map.Remap(content);
  map.Remap(item);
  wired_ = false;
}

void InviteRankRewardPanel::Start() {
  if (wired_) return;
  wired_ = true;
  activities::WireButton(this, "img_bg/btn_close", &InviteRankRewardPanel::Close);
  activities::WireButton(this, "img_bg/tab_r", &InviteRankRewardPanel::SelectLucky);
  activities::WireButton(this, "img_bg/tab_l", &InviteRankRewardPanel::SelectPoint);
}

void InviteRankRewardPanel::OnShow(const std::any& data) {
  UIBase::OnShow(data);
  // -1 matches no tab, so SelectTab doesn't return early and the rows are rebuilt on each show,
  // even when the point tab was the last one chosen.
  index = -1;
  SelectTab(kPoint);
}

void InviteRankRewardPanel::SelectTab(int32_t tab) {
  if (tab == index) return;
  index = tab;
  PaintTabs((tab == kLucky ? tab_lucky : tab_score).Get(), (tab == kLucky ? tab_score : tab_lucky).Get(), select, normal);
  Draw();
}

void InviteRankRewardPanel::Draw() {
  engine::Transform* parent = content.Get();
  if (parent == nullptr) return;
  // Counting down keeps the remaining indexes valid, since taking a child out shifts the ones
  // after it.
  for (int i = parent->childCount(); i-- > 0;) {
    engine::GameObject* row = parent->GetChild(i)->gameObject();
    // The template may itself sit under `content`; it has to survive, as the new rows are copied
    // from it.
    if (row == item.Get()) continue;
    // Out of the way at once, so the new rows are laid out alone; the object goes at the frame's end.
    row->SetActive(false);
    row->transform()->SetParent(nullptr);
    engine::Destroy(row);
  }
  const auto* table = InviteRankApi::TableOf(InviteRankApi::config_data.get(), index);
  if (table == nullptr || !*table || !item) return;
  for (const auto& range : **table) {
    if (!range) continue;
    engine::GameObject* row = engine::Instantiate(item.Get(), parent);
    row->transform()->SetLocalScale(glm::vec3(1));
    // The template may be kept inactive in the layout, so each copy is switched on explicitly.
    row->SetActive(true);
    SetChildText(row, "rank", RangeText(*range));
    SetChildText(row, "reward", TextFormat::Format("{0}元", range->amount));
  }
}

void InviteRankRewardPanel::Close() { UIManager::Back(true); }

}  // namespace InviteRank
