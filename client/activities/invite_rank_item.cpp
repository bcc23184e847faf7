/*
 * Draws a ranking row in one of three forms: a player without a readable place, a blank row when
 * there is no reward table, or a full row with medal or number, score and reward. SetContent tests
 * for them in that order. A cell is reused for other entries, so the drawn forms set texts and
 * visibility afresh instead of relying on what the last entry left. Avatars take their own path,
 * where header_url remembers the address last loaded between draws.
 */
#include "client/activities/invite_rank_item.h"

#include "client/activities/invite_rank_api.h"
#include "client/net/image_downloader.h"
#include "client/net/wire/digest.h"
#include "client/player/local_player.h"
#include "client/util/text_format.h"
#include "engine/core/object_ops.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"

namespace InviteRank {

namespace {

const char* TypeWord(int32_t type) { return type == kLucky ? "幸运" : "积分"; }
// Places past the listed ones read as "beyond the last place that pays".
const char* BeyondText(int32_t type) { return type == kLucky ? "300+" : "500+"; }

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (text) text->SetText(value);
}

void SetShown(const engine::Ref<engine::Text>& text, bool shown) {
  if (text) text->gameObject()->SetActive(shown);
}

// The guest name is chosen before escaping. Escaping keeps tags in a nickname from being read as
// rich text, which these labels use for colours.
std::string NameOf(const std::string& name) { return engine::RichText::Escape(name.empty() ? InviteRankItem::kGuest : name); }

}  // namespace

// References to a row's parts are remapped here one by one, so a new engine::Ref member needs its
// own line.
void InviteRankItem::OnCloned(const engine::CloneMap& map) {
  TableViewCell::OnCloned(map);
  map.Remap(rank);
  map.Remap(rank_img);
  map.Remap(icon);
  map.Remap(name_txt);
  map.Remap(desc_txt);
  map.Remap(reward_desc);
  map.Remap(reward);
}

void InviteRankItem::SetHidden(bool hidden) {
  hidden_ = hidden;
  // The cell's own object belongs to the table, which shows it again when it places it; its
  // parts are what disappear.
  engine::Transform* t = transform();
  for (int i = 0; i < t->childCount(); ++i) t->GetChild(i)->gameObject()->SetActive(!hidden);
}

void InviteRankItem::SetContent(const std::shared_ptr<InviteRankItemModel>& entry, bool today, int32_t type,
                                const InviteRankConfig* config, bool mine) {
  int32_t r = 0;
  // For the pinned row this is a player with no place today: own name and avatar, score 0 and no
  // reward. It comes before the table check because it needs nothing from `config`.
  if (!entry || !InviteRankApi::ParseRank(entry->rank, r)) {
    SetHidden(false);
    SetShown(rank, true);
    SetText(rank, BeyondText(type));
    if (rank_img) rank_img->gameObject()->SetActive(false);
    SetShown(reward_desc, true);
    SetText(reward_desc, kNoReward);
    SetShown(reward, false);
    SetText(desc_txt, TextFormat::Format("今日{0}  <color=#FE256E>0</color>", TypeWord(type)));
    SetText(name_txt, NameOf(LocalPlayer::GetNickName()));
    LoadOwnAvatar();
    return;
  }
  // The entry has a place, but its reward can't be told without the table, so the row stays blank
  // until a later draw brings one.
  if (config == nullptr) {
    SetHidden(true);
    return;
  }
  // This switches every direct child back on, so it has to come before the lines below that turn
  // single parts off.
  SetHidden(false);
  SetText(name_txt, NameOf(mine ? LocalPlayer::GetNickName() : entry->nickname));
  SetText(desc_txt, TextFormat::Format("{0}{1} <color=#FE256E>{2}</color>", today ? "今日" : "昨日", TypeWord(type),
                                       entry->score));
  const char* earned = today ? "预计获得" : "获得奖励";
  bool rewarded = true;
  // Place 2 shows the rank2 medal, place 57 shows "57", and place 501 on the point tab shows
  // "500+" with no reward.
  if (r >= 1 && r <= 3) {
    SetShown(rank, false);
    if (rank_img) {
      rank_img->gameObject()->SetActive(true);
      rank_img->SetSprite(r == 1 ? rank1 : r == 2 ? rank2 : rank3);
    }
  } else {
    SetShown(rank, true);
    if (rank_img) rank_img->gameObject()->SetActive(false);
    rewarded = r <= 500;
    SetText(rank, rewarded ? std::to_string(r) : BeyondText(type));
  }
  SetShown(reward_desc, true);
  SetText(reward_desc, rewarded ? earned : kNoReward);
  const auto* table = InviteRankApi::TableOf(config, type);
  // A place past 500 skips the lookup, which leaves `range` null and the amount hidden.
  const InviteRankConfigItemModel* range = rewarded && table ? InviteRankApi::RangeFor(*table, r) : nullptr;
  SetShown(reward, range != nullptr);
  if (range) SetText(reward, TextFormat::Format("{0}元", range->amount));
  if (mine) {
    LoadOwnAvatar();
  } else {
    LoadAvatar(entry->headimgurl);
  }
}

void InviteRankItem::LoadOwnAvatar() {
  // The next entry drawn in this cell loads its own avatar, whatever it was before.
  header_url.clear();
  if (!icon) return;
  // The default goes in first, so the picture of the entry drawn before doesn't linger while the
  // new one loads, or when the player has no avatar address.
  icon->SetSprite(deft);
  const std::string own = LocalPlayer::GetHeadImg();
  if (!own.empty()) ImageDownloader::Load(icon.Get(), own, false);
}

void InviteRankItem::LoadAvatar(const std::string& encoded) {
  // A redraw of the same entry stops here, so its picture doesn't drop back to the default and
  // load again. The encoded form is compared, which saves the decoding too.
  if (!icon || encoded == header_url) return;
  icon->SetSprite(deft);
  header_url = encoded;
  // An address that is not Base64 keeps the default picture.
  const auto address = wire::Digest::Base64Decode(encoded);
  if (address && !address->empty()) ImageDownloader::Load(icon.Get(), *address, false);
}

}  // namespace InviteRank
