/*
 * Shows a history of blind box winners and wires the close button of a second page. BindChildren
 * looks up the children by layout path once per object, and both Awake and OnShow go through it.
 * OnShow then asks for the history, and Fill turns the answer into a card for the first entry and
 * cloned rows for the rest. Both panels use the same bound_ flag, which a clone resets so that it
 * binds itself anew.
 */
#include "client/activities/blind_box_reward_panel.h"

#include "client/activities/activity_nodes.h"
#include "client/activities/blind_box_api.h"
#include "client/net/image_downloader.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"

namespace BlinkBox {

namespace {

using activity_nodes::Find;
using activity_nodes::FindObject;

void SetText(engine::GameObject* row, std::string_view path, const std::string& text) {
  if (auto t = Find<engine::Text>(row, path)) t->SetText(text);
}

}  // namespace

std::string BlindBoxRewardPanel::RowDesc(const BlindBoxRecent& entry) {
  return "<color=#FF5E93>" + engine::RichText::Escape(entry.name) + "</color>" +
         FormatUtils::Format("鸿福天降,瓜分1%红包池，共计{0:###,###}红包币", entry.chips);
}

void BlindBoxRewardPanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  // With the flag cleared, the next BindChildren looks up the children under this object and
  // connects its own close button.
  bound_ = false;
}

void BlindBoxRewardPanel::Awake() { BindChildren(); }

void BlindBoxRewardPanel::BindChildren() {
  // Awake and OnShow both come here; a second pass would add another close listener and hide a
  // card that Fill had already shown.
  if (bound_) return;
  bound_ = true;
  engine::GameObject* root = gameObject();
  img_top = FindObject(root, "img_bg/img_top");
  img_icon = Find<engine::Image>(root, "img_bg/img_top/img_icon/img_mask/img_icon");
  txt_name = Find<engine::Text>(root, "img_bg/img_top/txt_name");
  txt_time = Find<engine::Text>(root, "img_bg/img_top/txt_time");
  txt_reward = Find<engine::Text>(root, "img_bg/img_top/txt_reward");
  content = Find<engine::Transform>(root, "img_bg/ScrollView/Viewport/Content");
  item = FindObject(root, "img_bg/ScrollView/item");
  btn_close = Find<engine::Button>(root, "img_bg/btn_close");
  if (btn_close) btn_close->onClick.AddListener([] { UIManager::Back(true); });
  if (img_top) img_top->SetActive(false);
}

void BlindBoxRewardPanel::OnShow(const std::any& data) {
  BindChildren();
  // The answer can come after the panel is gone, so the callback holds a Ref and tests it before
  // touching the panel.
  engine::Ref<BlindBoxRewardPanel> self(this);
  BlindBoxApi::BlindBoxHistory([self](std::shared_ptr<::BlindBoxHistory> answer) {
    if (self && answer && answer->custom_mystery_history) self->Fill(*answer);
  });
}

void BlindBoxRewardPanel::Fill(const ::BlindBoxHistory& history) {
  // Counted before the empty check, so an empty list counts as well.
  ++answers;
  if (content) {
    // Walking down from the last index keeps the remaining indices valid whether or not a child
    // leaves its parent at once.
    for (int i = content->childCount() - 1; i >= 0; --i) engine::Destroy(content->GetChild(i)->gameObject());
  }
  const auto& list = *history.custom_mystery_history;
  if (list.empty()) return;
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& entry = list[i];
    if (!entry) continue;
    // The position decides: with four non-null entries, index 0 fills the card and indices 1 to 3
    // become rows.
    if (i == 0) {
      if (img_top) img_top->SetActive(true);
      if (txt_name) txt_name->SetText(entry->name);
      if (txt_time) txt_time->SetText(entry->created_at);
      if (txt_reward) txt_reward->SetText(FormatUtils::Format("{0:###,###}", entry->chips));
      if (img_icon && !entry->headimage.empty()) ImageDownloader::Load(img_icon.Get(), entry->headimage, false);
      continue;
    }
    if (!item || !content) continue;
    engine::GameObject* row = engine::Instantiate(item.Get(), content.Get());
    row->SetActive(true);
    row->transform()->SetLocalScale(glm::vec3(1.0f));
    SetText(row, "txt_time", entry->created_at);
    SetText(row, "txt_desc", RowDesc(*entry));
  }
}

void BlindBoxRulePanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  bound_ = false;
}

void BlindBoxRulePanel::Awake() { BindChildren(); }

void BlindBoxRulePanel::OnShow(const std::any&) { BindChildren(); }

void BlindBoxRulePanel::BindChildren() {
  if (bound_) return;
  bound_ = true;
  btn_close = Find<engine::Button>(gameObject(), "img_bg/btn_close");
  if (btn_close) btn_close->onClick.AddListener([] { UIManager::Back(true); });
}

}  // namespace BlinkBox
