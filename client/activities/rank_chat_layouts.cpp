/*
 * Teaches the layout loader how to build the ranking and chat components from JSON, then builds
 * their pages and hands them to the panel manager. Each registered function adds its component to
 * the object, reads the common panel settings where it is a panel, and binds fields to the objects
 * or sprites named in the JSON. Build relies on this registration and so performs it first. The
 * keys passed to Bind and ReadSprite are the layout format: renaming one means changing the
 * layouts too.
 */
#include "client/activities/rank_chat_layouts.h"

#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "client/activities/chat_panel.h"
#include "client/activities/invite_rank_api.h"
#include "client/activities/invite_rank_last_panel.h"
#include "client/activities/invite_rank_panel.h"
#include "client/activities/invite_rank_reward_panel.h"
#include "client/activities/invite_rank_tips_panel.h"
#include "client/rewards/reward_layout_binding.h"
#include "client/ui/ui_manager.h"
#include "client/ui/layout_panels.h"
#include "engine/core/assets_folder.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/table_view.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"

namespace {

using engine::GameObject;
using engine::UILayoutContext;
using nlohmann::json;
using namespace InviteRank;

using reward_layout::Bind;
using reward_layout::ReadPanel;
using reward_layout::ReadSprite;

// Covers what the main ranking page and the last-ranking page have in common; each caller adds its
// own fields to the returned panel.
template <class P>
P* ListPanel(GameObject* go, const json& j, UILayoutContext& ctx) {
  auto* p = go->AddComponent<P>();
  ReadPanel(p, go, j, ctx);
  // The fields belong to RankListPanel, so they are bound through a pointer to that base, which
  // matches the class of the member pointers.
  RankListPanel* list = p;
  Bind(list, go, j, "tableView", ctx, &RankListPanel::tableView);
  Bind(list, go, j, "item", ctx, &RankListPanel::item);
  Bind(list, go, j, "page_txt", ctx, &RankListPanel::page_txt);
  Bind(list, go, j, "tab_lucky", ctx, &RankListPanel::tab_lucky);
  Bind(list, go, j, "tab_score", ctx, &RankListPanel::tab_score);
  ReadSprite(j, "select", p->select);
  ReadSprite(j, "normal", p->normal);
  return p;
}

}  // namespace

void RankChatLayouts::RegisterComponents() {
  using engine::UILayout;
  // One name stands for the whole set: since all components are registered in a single pass,
  // finding this one means the rest are there, and a repeated call returns at once.
  if (UILayout::IsRegistered("InviteRankPanel")) return;
  UILayout::RegisterComponent("TableView", [](GameObject* go, const json& j, UILayoutContext&) {
    auto* t = go->AddComponent<engine::TableView>();
    // A layout that gives no spacing gets 0, and likewise an input field without characterLimit
    // gets 0 below.
    t->spacing = j.value("spacing", 0.0f);
    return t;
  });
  UILayout::RegisterComponent("InputField", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* f = go->AddComponent<engine::InputField>();
    f->characterLimit = j.value("characterLimit", 0);
    Bind(f, go, j, "textComponent", ctx, &engine::InputField::textComponent);
    return f;
  });
  // The row is a component of its own, not a panel, so ReadPanel is not called for it. The list
  // panels refer to such a row as their `item` template.
  UILayout::RegisterComponent("InviteRankItem", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<InviteRankItem>();
    Bind(p, go, j, "rank", ctx, &InviteRankItem::rank);
    Bind(p, go, j, "rank_img", ctx, &InviteRankItem::rank_img);
    Bind(p, go, j, "icon", ctx, &InviteRankItem::icon);
    Bind(p, go, j, "name_txt", ctx, &InviteRankItem::name_txt);
    Bind(p, go, j, "desc_txt", ctx, &InviteRankItem::desc_txt);
    Bind(p, go, j, "reward_desc", ctx, &InviteRankItem::reward_desc);
    Bind(p, go, j, "reward", ctx, &InviteRankItem::reward);
    // The first entry spells out std::pair because the loop takes its element type from it; the
    // braced entries after it are converted to that type. Each pair joins a JSON key to the string
    // field that receives the sprite.
    for (auto [key, field] : {std::pair{"rank1", &InviteRankItem::rank1}, {"rank2", &InviteRankItem::rank2},
                              {"rank3", &InviteRankItem::rank3}, {"deft", &InviteRankItem::deft}}) {
      ReadSprite(j, key, p->*field);
    }
    return p;
  });
  UILayout::RegisterComponent("InviteRankPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    // ListPanel has already bound the table, the row template, the page text and the tabs, so only
    // the header and the player's own row remain.
    auto* p = ListPanel<InviteRankPanel>(go, j, ctx);
    Bind(p, go, j, "header_bg", ctx, &InviteRankPanel::header_bg);
    Bind(p, go, j, "mine", ctx, &InviteRankPanel::mine);
    ReadSprite(j, "lucky", p->lucky);
    // The key is spelled like the field, and layouts must use this same spelling to be read.
    ReadSprite(j, "socre", p->socre);
    return p;
  });
  UILayout::RegisterComponent("InviteRankLastPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    return ListPanel<InviteRankLastPanel>(go, j, ctx);
  });
  // This page has tabs too but is not built by ListPanel: it binds a content object and an item,
  // with no table or page text.
  UILayout::RegisterComponent("InviteRankRewardPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<InviteRankRewardPanel>();
    ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "tab_lucky", ctx, &InviteRankRewardPanel::tab_lucky);
    Bind(p, go, j, "tab_score", ctx, &InviteRankRewardPanel::tab_score);
    Bind(p, go, j, "content", ctx, &InviteRankRewardPanel::content);
    Bind(p, go, j, "item", ctx, &InviteRankRewardPanel::item);
    ReadSprite(j, "select", p->select);
    ReadSprite(j, "normal", p->normal);
    return p;
  });
  UILayout::RegisterComponent("InviteRankTipsPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<InviteRankTipsPanel>();
    ReadPanel(p, go, j, ctx);
    Bind(p, go, j, "reward", ctx, &InviteRankTipsPanel::reward);
    return p;
  });
  UILayout::RegisterComponent("InviteRankInfoPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<InviteRankInfoPanel>();
    ReadPanel(p, go, j, ctx);
    return p;
  });
  UILayout::RegisterComponent("ChatPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<ChatPanel>();
    ReadPanel(p, go, j, ctx);
    // Taken from the panel's own object and not from a JSON key, so a layout has nothing to name
    // for it.
    p->self = engine::Ref<engine::RectTransform>(go->GetComponent<engine::RectTransform>());
    Bind(p, go, j, "field", ctx, &ChatPanel::field);
    Bind(p, go, j, "imageholder", ctx, &ChatPanel::imageholder);
    Bind(p, go, j, "contentPanel", ctx, &ChatPanel::contentPanel);
    Bind(p, go, j, "emojiPanel", ctx, &ChatPanel::emojiPanel);
    Bind(p, go, j, "tableView", ctx, &ChatPanel::tableView);
    return p;
  });
}

// The order matters: the components must be registered before AddLayoutPanels meets them in a
// layout, and the sprite descriptions are loaded before the pages that name those sprites.
void RankChatLayouts::Build(engine::GameObject* canvas, UIManager* ui) {
  RegisterComponents();
  engine::SpriteAtlas::LoadDescription((engine::AssetsFolder() / "sprites" / "rank_chat_atlas.json").string());
  // The second name in each pair is the manager's field name, by which the page is later shown.
  const LayoutPanel panels[] = {
      {"InviteRankPanel", "inviteRank"},       {"InviteRankLastPanel", "inviteRankLast"},
      {"InviteRankRewardPanel", "inviteRankReward"}, {"InviteRankTipsPanel", "inviteRankTips"},
      {"InviteRankInfoPanel", "inviteRankInfo"}, {"ChatPanel", "chatPanel"},
  };
  AddLayoutPanels(canvas->transform(), ui, panels);
  // Both hooks look at InviteRankApi when they are called, not now, so a table that arrives after
  // Build is noticed. The manager reaches the reward table through them.
  ui->inviteRankConfigLoaded = [] { return InviteRankApi::config_data != nullptr; };
  ui->updateInviteRankConfig = [](std::function<void()> action) { InviteRankApi::UpdateInviteRankConfig(std::move(action)); };
}
