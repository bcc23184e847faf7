/*
 * Two small panels whose buttons go back through WireBack; the notice also takes its text from the
 * data passed with the show.
 */
#include "client/activities/invite_rank_tips_panel.h"

#include <string>

#include "client/activities/button_wiring.h"
#include "client/ui/ui_manager.h"
#include "engine/core/object_ops.h"
#include "engine/ui/text.h"

namespace InviteRank {

void WireBack(UIBase* panel, std::initializer_list<const char*> paths) {
  // The callback captures nothing, so it doesn't depend on the panel still existing.
  for (const char* path : paths) activities::WireButton(panel, path, []() { UIManager::Back(true); });
}

void InviteRankTipsPanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(reward);
  // The clone has buttons of its own, which its Start must wire.
  wired_ = false;
}

void InviteRankTipsPanel::Start() {
  if (wired_) return;
  wired_ = true;
  WireBack(this, {"img_bg/btn_close", "img_bg/Button"});
}

void InviteRankTipsPanel::OnShow(const std::any& data) {
  UIBase::OnShow(data);
  // The pointer form of any_cast gives null instead of throwing. Only a std::string matches; with
  // other data the label keeps its text.
  const auto* text = std::any_cast<std::string>(&data);
  if (reward && text) reward->SetText(*text);
}

void InviteRankInfoPanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  wired_ = false;
}

void InviteRankInfoPanel::Start() {
  if (wired_) return;
  wired_ = true;
  WireBack(this, {"img_bg/btn_close"});
}

}  // namespace InviteRank
