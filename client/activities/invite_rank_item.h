// InviteRankItem: one row of a ranking, a cell of the recycling table ("InviteRankPanelCell")
// or the main page's pinned own row. SetContent draws an entry with its medal or place, the
// player's name and score, and the reward its place earns from the day's table.
#pragma once

#include <memory>
#include <string>

#include "client/net/wire/records.h"
#include "engine/core/object.h"
#include "engine/ui/table_view.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace InviteRank {

class InviteRankItem : public engine::Behaviour<InviteRankItem, engine::TableViewCell> {
 public:
  static constexpr const char* kReuseIdentifier = "InviteRankPanelCell";
  static constexpr float kHeight = 163;
  static constexpr const char* kNoReward = "暂无奖励";
  static constexpr const char* kGuest = "游客";

  engine::Ref<engine::Text> rank;
  engine::Ref<engine::Image> rank_img;
  engine::Ref<engine::Image> icon;
  engine::Ref<engine::Text> name_txt;
  engine::Ref<engine::Text> desc_txt;
  engine::Ref<engine::Text> reward_desc;
  engine::Ref<engine::Text> reward;
  std::string rank1 = "rank_medal_1";
  std::string rank2 = "rank_medal_2";
  std::string rank3 = "rank_medal_3";
  std::string deft = "rank_avatar_default";
  std::string header_url;  // the avatar address last loaded, as it came (Base64)

  InviteRankItem() { reuseIdentifier = kReuseIdentifier; }

  // `type` is the tab (kPoint or kLucky); `mine` draws the player's own name and avatar.
  void SetContent(const std::shared_ptr<InviteRankItemModel>& entry, bool today, int32_t type,
                  const InviteRankConfig* config, bool mine);
  // A row drawn without a reward table shows nothing; it stays in its table for reuse.
  bool hidden() const { return hidden_; }

  void OnCloned(const engine::CloneMap& map) override;

 private:
  void SetHidden(bool hidden);
  void LoadOwnAvatar();
  void LoadAvatar(const std::string& encoded);
  bool hidden_ = false;
};

}  // namespace InviteRank
