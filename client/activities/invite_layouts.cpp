/*
 * Makes the invitation pages buildable from layout data and creates them under one stretched
 * holder object. RegisterComponents ties each page type's name to a factory that adds the
 * component and fills it from JSON. Build makes sure that is done, creates the holder with its
 * InviteController and hands the kPages table to AddLayoutPanels. The names in the registrations
 * and in kPages have to match.
 */
#include "client/activities/invite_layouts.h"

#include <nlohmann/json.hpp>

#include "client/activities/invite_controller.h"
#include "client/activities/invite_new_panel.h"
#include "client/activities/invite_pages.h"
#include "client/activities/invite_panel.h"
#include "client/activities/invite_r_history_panel.h"
#include "client/activities/invite_record_panel.h"
#include "client/activities/invite_redeem_panel.h"
#include "client/activities/invite_share_panel.h"
#include "client/rewards/reward_layout_binding.h"
#include "client/ui/ui_manager.h"
#include "client/ui/layout_panels.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layout.h"

namespace Com::Invite {

namespace {

using engine::GameObject;
using engine::UILayoutContext;
using nlohmann::json;

using reward_layout::ReadPanel;

template <class P>
void Register(const char* type) {
  engine::UILayout::RegisterComponent(type, [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<P>();
    ReadPanel(p, go, j, ctx);
    // if constexpr leaves this block out for the other page types, so they need no such fields. A
    // key absent from the JSON keeps the component's own default.
    if constexpr (std::is_same_v<P, InviteSharePanel> || std::is_same_v<P, InviteRedeemPanel>) {
      p->selectedSprite = j.value("selectedSprite", p->selectedSprite);
      p->plainSprite = j.value("plainSprite", p->plainSprite);
    }
    if constexpr (std::is_same_v<P, InviteSharePanel>) p->shareBackground = j.value("shareBackground", p->shareBackground);
    return p;
  });
}

// Layout (and component type) -> the panel manager's field; the task page has none.
constexpr LayoutPanel kPages[] = {
    {"InviteNewPanel", "inviteNewPanel"},         {"InviteSharePanel", "inviteSharePanel"},
    {"InviteRedeemPanel", "inviteRedeemPanel"},   {"InviteRSuccessPanel", "inviteRSuccessPanel"},
    {"InviteRHistoryPanel", "inviteRHistoryPanel"}, {"InviteRecordPanel", "inviteRecordPanel"},
    {"InviteHelpPanel", "inviteHelpPanel"},       {"InviteTipsPanel", "inviteTipsPanel"},
    {"InvitePanel", ""},
};

}  // namespace

void InviteLayouts::RegisterComponents() {
  // The first name registered stands for all nine, so a new page belongs in the same list below,
  // and a repeated Build registers nothing twice.
  if (engine::UILayout::IsRegistered("InviteNewPanel")) return;
  Register<InviteNewPanel>("InviteNewPanel");
  Register<InviteSharePanel>("InviteSharePanel");
  Register<InviteRedeemPanel>("InviteRedeemPanel");
  Register<InviteRSuccessPanel>("InviteRSuccessPanel");
  Register<InviteRHistoryPanel>("InviteRHistoryPanel");
  Register<InviteRecordPanel>("InviteRecordPanel");
  Register<InviteHelpPanel>("InviteHelpPanel");
  Register<InviteTipsPanel>("InviteTipsPanel");
  Register<InvitePanel>("InvitePanel");
}

GameObject* InviteLayouts::Build(GameObject* canvas, UIManager* ui) {
  RegisterComponents();
  GameObject* holder = GameObject::Create("Invite", canvas);
  auto* rect = holder->AddComponent<engine::RectTransform>();
  // Anchors at the parent's corners with a zero size delta make the holder exactly as large as the
  // canvas object.
  rect->SetAnchors({0, 0}, {1, 1});
  rect->SetSizeDelta({0, 0});
  // Added before the pages, so the controller is already on their parent when AddLayoutPanels
  // creates them.
  holder->AddComponent<InviteController>();
  AddLayoutPanels(holder->transform(), ui, kPages);
  return holder;
}

}  // namespace Com::Invite
