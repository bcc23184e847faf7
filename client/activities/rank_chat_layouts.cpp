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
#include "client/ui/ui_manager.h"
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

// Points `field` at the object (or its component) the path in `key` names, once the tree exists.
template <class P, class Owner, class T>
void Link(P* owner, GameObject* go, const json& j, const char* key, UILayoutContext& ctx, engine::Ref<T> Owner::*field) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return;
  const std::string path = it->get<std::string>();
  engine::Ref<P> ref(owner);
  ctx.Defer([ref, go, path, &ctx, field]() {
    GameObject* target = ctx.Find(go, path);
    if (!ref || target == nullptr) return;
    if constexpr (std::is_same_v<T, GameObject>) {
      (ref.Get()->*field) = engine::Ref<T>(target);
    } else if constexpr (std::is_same_v<T, engine::Transform>) {
      (ref.Get()->*field) = engine::Ref<T>(target->transform());
    } else {
      (ref.Get()->*field) = engine::Ref<T>(target->template GetComponent<T>());
    }
  });
}

void Read(const json& j, const char* key, std::string& out) { out = j.value(key, out); }

void ReadPanel(UIBase* p, GameObject* go, const json& j, UILayoutContext& ctx) {
  p->titleStr = j.value("title", std::string());
  p->backable = j.value("backable", false);
  Link(p, go, j, "aniRect", ctx, &UIBase::aniRect);
}

template <class P>
P* ListPanel(GameObject* go, const json& j, UILayoutContext& ctx) {
  auto* p = go->AddComponent<P>();
  ReadPanel(p, go, j, ctx);
  Link(p, go, j, "tableView", ctx, &RankListPanel::tableView);
  Link(p, go, j, "item", ctx, &RankListPanel::item);
  Link(p, go, j, "page_txt", ctx, &RankListPanel::page_txt);
  Link(p, go, j, "tab_lucky", ctx, &RankListPanel::tab_lucky);
  Link(p, go, j, "tab_score", ctx, &RankListPanel::tab_score);
  Read(j, "select", p->select);
  Read(j, "normal", p->normal);
  return p;
}

}  // namespace

void RankChatLayouts::RegisterComponents() {
  using engine::UILayout;
  if (UILayout::IsRegistered("InviteRankPanel")) return;
  UILayout::RegisterComponent("TableView", [](GameObject* go, const json& j, UILayoutContext&) {
    auto* t = go->AddComponent<engine::TableView>();
    t->spacing = j.value("spacing", 0.0f);
    return t;
  });
  UILayout::RegisterComponent("InputField", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* f = go->AddComponent<engine::InputField>();
    f->characterLimit = j.value("characterLimit", 0);
    Link(f, go, j, "textComponent", ctx, &engine::InputField::textComponent);
    return f;
  });
  UILayout::RegisterComponent("InviteRankItem", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<InviteRankItem>();
    Link(p, go, j, "rank", ctx, &InviteRankItem::rank);
    Link(p, go, j, "rank_img", ctx, &InviteRankItem::rank_img);
    Link(p, go, j, "icon", ctx, &InviteRankItem::icon);
    Link(p, go, j, "name_txt", ctx, &InviteRankItem::name_txt);
    Link(p, go, j, "desc_txt", ctx, &InviteRankItem::desc_txt);
    Link(p, go, j, "reward_desc", ctx, &InviteRankItem::reward_desc);
    Link(p, go, j, "reward", ctx, &InviteRankItem::reward);
    for (auto [key, field] : {std::pair{"rank1", &InviteRankItem::rank1}, {"rank2", &InviteRankItem::rank2},
                              {"rank3", &InviteRankItem::rank3}, {"deft", &InviteRankItem::deft}}) {
      Read(j, key, p->*field);
    }
    return p;
  });
  UILayout::RegisterComponent("InviteRankPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = ListPanel<InviteRankPanel>(go, j, ctx);
    Link(p, go, j, "header_bg", ctx, &InviteRankPanel::header_bg);
    Link(p, go, j, "mine", ctx, &InviteRankPanel::mine);
    Read(j, "lucky", p->lucky);
    Read(j, "socre", p->socre);
    return p;
  });
  UILayout::RegisterComponent("InviteRankLastPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    return ListPanel<InviteRankLastPanel>(go, j, ctx);
  });
  UILayout::RegisterComponent("InviteRankRewardPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<InviteRankRewardPanel>();
    ReadPanel(p, go, j, ctx);
    Link(p, go, j, "tab_lucky", ctx, &InviteRankRewardPanel::tab_lucky);
    Link(p, go, j, "tab_score", ctx, &InviteRankRewardPanel::tab_score);
    Link(p, go, j, "content", ctx, &InviteRankRewardPanel::content);
    Link(p, go, j, "item", ctx, &InviteRankRewardPanel::item);
    Read(j, "select", p->select);
    Read(j, "normal", p->normal);
    return p;
  });
  UILayout::RegisterComponent("InviteRankTipsPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<InviteRankTipsPanel>();
    ReadPanel(p, go, j, ctx);
    Link(p, go, j, "reward", ctx, &InviteRankTipsPanel::reward);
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
    p->self = engine::Ref<engine::RectTransform>(go->GetComponent<engine::RectTransform>());
    Link(p, go, j, "field", ctx, &ChatPanel::field);
    Link(p, go, j, "imageholder", ctx, &ChatPanel::imageholder);
    Link(p, go, j, "contentPanel", ctx, &ChatPanel::contentPanel);
    Link(p, go, j, "emojiPanel", ctx, &ChatPanel::emojiPanel);
    Link(p, go, j, "tableView", ctx, &ChatPanel::tableView);
    return p;
  });
}

void RankChatLayouts::Build(engine::GameObject* canvas, UIManager* ui) {
  RegisterComponents();
  engine::SpriteAtlas::LoadDescription((engine::AssetsFolder() / "sprites" / "rank_chat_atlas.json").string());
  const std::pair<const char*, const char*> panels[] = {
      {"InviteRankPanel", "inviteRank"},       {"InviteRankLastPanel", "inviteRankLast"},
      {"InviteRankRewardPanel", "inviteRankReward"}, {"InviteRankTipsPanel", "inviteRankTips"},
      {"InviteRankInfoPanel", "inviteRankInfo"}, {"ChatPanel", "chatPanel"},
  };
  for (const auto& [layout, field] : panels) {
    // Built in place under the canvas, so the parts anchored to the screen's edges hang from them.
    GameObject* go = engine::UILayout::BuildFromFile(engine::UILayout::AssetsFolder() + "/ui/" + layout + ".json",
                                                     canvas->transform());
    UIBase* panel = go ? go->GetComponent<UIBase>() : nullptr;
    if (panel == nullptr) {
      engine::Log::Error("ui: the {} layout did not build its panel", layout);
      continue;
    }
    ui->SetPanel(field, panel);
  }
  ui->inviteRankConfigLoaded = [] { return InviteRankApi::config_data != nullptr; };
  ui->updateInviteRankConfig = [](std::function<void()> action) { InviteRankApi::UpdateInviteRankConfig(std::move(action)); };
}
