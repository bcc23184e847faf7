/*
 * Fills the prize list on its first successful show and leaves the rows alone afterwards. OnShow
 * makes one copy of the template per entry of data, and generate blocks a second build, so data
 * has to be complete before that show. Closing is left to UIManager.
 */
#include "client/rewards/slots_list_panel.h"

#include "client/rewards/panel_nodes.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

std::string SlotsListPanel::Lines(const std::string& desc) {
  std::string out;
  out.reserve(desc.size());
  for (size_t i = 0; i < desc.size(); ++i) {
    // A backslash at the very end or before another character stays as it is. The four characters
    // a, \, n, b come out as three, with a real line break in the middle.
    if (desc[i] == '\\' && i + 1 < desc.size() && desc[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += desc[i];
    }
  }
  return out;
}

void SlotsListPanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(item);
  map.Remap(list);
  map.Remap(closeButton);
  // The copy has its own close button, so Awake has to run its wiring again.
  wired_ = false;
  generate = false;
}

void SlotsListPanel::Awake() {
  if (wired_) return;
  wired_ = true;
  if (closeButton) closeButton->onClick.AddListener(this, &SlotsListPanel::OnClose);
}

void SlotsListPanel::OnShow(const std::any&) {
  if (generate) return;
  engine::RectTransform* container = list.Get();
  // Returns before generate is set, so a show that lacks the container or the template does not
  // block a later build.
  if (container == nullptr || !item) return;
  generate = true;
  for (size_t i = 0; i < data.size(); ++i) {
    engine::GameObject* row = engine::Instantiate(item.Get(), container->transform());
    row->SetActive(true);
    glm::vec3 at = row->transform()->localPosition();
    row->transform()->SetLocalPosition({at.x, at.y, 0});
    row->transform()->SetLocalScale({1, 1, 1});
    if (auto* bg = row->GetComponent<engine::Image>()) bg->SetColor(i % 2 == 0 ? kEvenRow : UIUtils::transparent);
    const SlotsListData& entry = data[i];
    if (auto* image = panel_nodes::Child<engine::Image>(row, "Image")) image->SetSprite(entry.sprite);
    panel_nodes::SetChildText(row, "Text", Lines(entry.desc));
    panel_nodes::SetChildText(row, "Text1", entry.probability);
  }
  // One rebuild after the loop places all the new rows before the call returns.
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(container);
}

void SlotsListPanel::OnClose() {
  if (UIManager* ui = UIManager::Instance()) ui->HideSlotsRewardList();
}
