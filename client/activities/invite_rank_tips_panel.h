// InviteRankTipsPanel: the notice of what yesterday's placings earned; the text comes with the show.
#pragma once

#include "client/ui/ui_base.h"
#include "engine/core/object.h"

namespace engine {
class Text;
}

namespace InviteRank {

class InviteRankTipsPanel : public engine::Behaviour<InviteRankTipsPanel, UIBase> {
 public:
  engine::Ref<engine::Text> reward;

  void Start() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;

 private:
  bool wired_ = false;
};

// InviteRankInfoPanel: the rules of the rankings, from its layout; it only closes.
class InviteRankInfoPanel : public engine::Behaviour<InviteRankInfoPanel, UIBase> {
 public:
  void Start() override;
  void OnCloned(const engine::CloneMap& map) override;

 private:
  bool wired_ = false;
};

// Connects each named button under `panel` to going back; names not in the layout are skipped.
void WireBack(UIBase* panel, std::initializer_list<const char*> paths);

}  // namespace InviteRank
