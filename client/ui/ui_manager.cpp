/*
 * Keeps the open panels on a stack and derives the title, back button and time scale from its top
 * entry. Open announces a request, looks the panel up by field name and hands it to ShowPanel,
 * which pushes it; when the panel has finished showing it calls OnPanelShown, which hides the one
 * beneath. OnBack pops the top and wakes the next one. Entries go null when their panel is
 * destroyed, so Prune runs before the stack is dereferenced.
 */
#include "client/ui/ui_manager.h"

#include "client/ui/client_layouts.h"
#include "client/ui/prompt_panel.h"
#include "client/ui/toast.h"
#include "engine/core/resources.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

#include <algorithm>

namespace {
engine::Ref<UIManager> gInstance;
}  // namespace

UIManager* UIManager::Instance() { return gInstance.Get(); }

void UIManager::Awake() { gInstance = engine::Ref<UIManager>(this); }

void UIManager::OnDestroy() {
  // Awake lets the newest manager take the slot, so one destroyed after its successor awoke must
  // not clear it.
  if (gInstance.Get() == this) gInstance.Reset();
}

void UIManager::OnCloned(const engine::CloneMap& map) {
  map.Remap(title);
  map.Remap(back);
  for (auto& [_, p] : panels_) map.Remap(p);
  // Open pages belong to the source; the copy starts with nothing on its stack.
  mPages.clear();
}

void UIManager::Start() {
  // The limit prompt belongs to the manager itself: a scene that brings none gets the
  // standard one from the "PromptPanel" layout.
  if (!GetPanel("limitPanel")) {
    if (!engine::Resources::IsRegistered("PromptPanel")) ClientLayouts::RegisterAll();
    if (engine::Resources::IsRegistered("PromptPanel")) {
      if (engine::GameObject* go = engine::Resources::Instantiate("PromptPanel", transform())) {
        go->SetActive(false);
        SetPanel("limitPanel", go->GetComponent<PromptPanel>());
      }
    }
  }
  // With nothing open this hides the title and back button and returns the time scale to 1, ending
  // any pause left behind by an earlier manager.
  RefreshTitle();
}

void UIManager::SetPanel(const std::string& field, UIBase* panel) { panels_[field] = engine::Ref<UIBase>(panel); }

std::vector<std::string> UIManager::PanelNames() const {
  std::vector<std::string> names;
  for (const auto& [name, panel] : panels_) names.push_back(name);
  return names;
}

UIBase* UIManager::GetPanel(const std::string& field) const {
  auto it = panels_.find(field);
  return it == panels_.end() ? nullptr : it->second.Get();
}

void UIManager::Prune() {
  std::erase_if(mPages, [](const engine::Ref<UIBase>& p) { return !p; });
}

UIBase* UIManager::Top() const {
  for (auto it = mPages.rbegin(); it != mPages.rend(); ++it) {
    if (UIBase* p = it->Get()) return p;
  }
  return nullptr;
}

int UIManager::IndexOf(const UIBase* ui) const {
  for (size_t i = 0; i < mPages.size(); ++i) {
    if (mPages[i].Get() == ui) return static_cast<int>(i);
  }
  return -1;
}

bool UIManager::IsTop(const UIBase* ui) const { return ui != nullptr && Top() == ui; }

void UIManager::ShowPanel(UIBase* ui, bool ani, const std::any& data, SingleMode mode) {
  if (ui == nullptr) return;
  Prune();
  const std::string& name = ui->gameObject()->name();
  if (mode == SingleMode::SingleTask) {
    for (size_t i = 0; i < mPages.size(); ++i) {
      if (mPages[i]->gameObject()->name() == name) {
        Pop(static_cast<int>(i));
        ui->OnShow(data);
        return;
      }
    }
  } else if (mode == SingleMode::SingleTop) {
    // Opening the panel that is already on top only hands it new data; pushed twice, it would be
    // hidden by OnPanelShown as the entry beneath itself.
    if (!mPages.empty() && mPages.back()->gameObject()->name() == name) {
      ui->OnShow(data);
      return;
    }
  }
  // The push comes first because an unanimated Show reaches OnPanelShown before it returns, and
  // that expects the new panel in the last slot.
  mPages.emplace_back(ui);
  ui->Show(data, ani);
}

void UIManager::OnPanelShown(UIBase* panel) {
  Prune();
  if (mPages.size() > 1) {
    // The covered panel is hidden but keeps its place on the stack, so OnBack can wake it later.
    if (UIBase* below = mPages[mPages.size() - 2].Get()) below->Hide(false);
  }
  RefreshTitle();
}

void UIManager::Back(bool ani) {
  if (hideNative) hideNative();
  if (UIManager* m = Instance()) m->OnBack(ani);
}

void UIManager::OnBack(bool ani) {
  Prune();
  if (!mPages.empty()) {
    UIBase* top = mPages.back().Get();
    // Asked before the pop, so a panel that refuses keeps its place on the stack and stays
    // visible.
    if (top->Block()) return;
    mPages.pop_back();
    top->Hide(ani);
  }
  // Hide runs overridable hooks that may destroy panels, so the stack is pruned again before the
  // next back().
  Prune();
  if (!mPages.empty()) mPages.back()->Back();
  RefreshTitle();
}

void UIManager::Remove(UIBase* panel, bool ani) {
  if (UIManager* m = Instance()) m->OnRemove(panel, ani);
}

void UIManager::OnRemove(UIBase* panel, bool ani) {
  const int index = IndexOf(panel);
  if (panel != nullptr && index >= 0) {
    mPages.erase(mPages.begin() + index);
    panel->Hide(ani);
  }
  RefreshTitle();
}

void UIManager::Clear() {
  Prune();
  while (!mPages.empty()) OnRemove(mPages.back().Get(), false);
}

// Leaves entries 0 to `index` and hides the rest from the top down: with four pages, Pop(1) hides
// two. A negative index empties the stack.
void UIManager::Pop(int index) {
  Prune();
  if (index < 0) index = -1;
  while (static_cast<int>(mPages.size()) > index + 1) {
    UIBase* top = mPages.back().Get();
    mPages.pop_back();
    top->Hide(false);
  }
}

void UIManager::RefreshTitle() {
  Prune();
  engine::Text* t = title.Get();
  engine::Image* b = back.Get();
  UIBase* top = Top();
  if (top == nullptr) {
    engine::Time::SetTimeScale(1);
    if (t) {
      t->SetText("");
      t->gameObject()->SetActive(false);
    }
    if (b) b->gameObject()->SetActive(false);
    return;
  }
  // An open panel stops scaled time, so deltaTime in Update is 0 and the idle countdown waits
  // until the stack is empty.
  engine::Time::SetTimeScale(0);
  if (t) {
    t->gameObject()->SetActive(true);
    t->SetText(top->GetTitle());
  }
  if (b) b->gameObject()->SetActive(top->IsBackEnable());
}

bool UIManager::IsBackEnabled() {
  UIManager* m = Instance();
  if (!m) return false;
  UIBase* top = m->Top();
  return top != nullptr && top->IsBackEnable();
}

namespace {
// Puts `t` directly beneath `current` in drawing order (its sibling just before it).
void PlaceBelow(engine::Transform* t, engine::Transform* current) {
  if (t == nullptr || t == current || t->parent() != current->parent()) return;
  const int ci = current->GetSiblingIndex();
  // Lifting `t` out from before `current` moves `current` down one slot, hence ci - 1. With
  // `current` at 4, `t` moves from 1 to 3; coming from 6 it takes 4 and pushes `current` to 5.
  t->SetSiblingIndex(t->GetSiblingIndex() < ci ? ci - 1 : ci);
}
}  // namespace

void UIManager::SetTitleSibing(engine::Transform* current) {
  if (current == nullptr) return;
  // The title goes second, so among siblings it ends right beneath `current`, with the back button
  // beneath the title.
  if (engine::Image* b = back.Get()) PlaceBelow(b->transform(), current);
  if (engine::Text* t = title.Get()) PlaceBelow(t->transform(), current);
}

void UIManager::ResetTitleSibing() {
  if (engine::Text* t = title.Get()) t->transform()->SetAsLastSibling();
  if (engine::Image* b = back.Get()) b->transform()->SetAsLastSibling();
}

void UIManager::SetIdleListener(std::function<bool()> idle) {
  idleListener = std::move(idle);
  // std::function objects cannot be compared with each other, so a count of installs tells Update
  // whether the listener was replaced during its call.
  ++idleGeneration_;
}

void UIManager::TryTriggerIdle() { triggerIdleTime = kIdleDelay; }

void UIManager::Update() {
  // Zero or less means disarmed; a countdown fires once, then waits for Hide or TryTriggerIdle to
  // arm it again.
  if (triggerIdleTime <= 0) return;
  triggerIdleTime -= engine::Time::deltaTime();
  if (triggerIdleTime > 0) return;
  Prune();
  // An expiry that finds a panel open or no listener is spent, not postponed.
  if (!mPages.empty() || !idleListener) return;
  // The listener may install the next one (a chain of pop-ups does); only the listener that
  // ran is dropped when it answers false.
  const uint64_t generation = idleGeneration_;
  // Called through a copy, because a listener that installs another one overwrites idleListener
  // while it is still running.
  auto listener = idleListener;
  const bool keep = listener();
  if (!keep && generation == idleGeneration_) idleListener = nullptr;
}

UIBase* UIManager::Open(const std::string& field, bool ani, const std::any& data) {
  // Raised before the lookup, so listeners also hear of panels the scene does not have.
  onPanelRequested.Invoke(field, data);
  UIBase* panel = GetPanel(field);
  if (panel == nullptr) {
    // Scenes that leave a panel out (the headless game scene has no level-end or guide panel
    // yet) ask for it on every level: a routine line, not a fault for the player to read.
    engine::Log::Debug("ui: {} requested, but the scene has no such panel", field);
    return nullptr;
  }
  ShowPanel(panel, ani, data, SingleMode::SingleTop);
  return panel;
}

void UIManager::ShowGuide(std::optional<glm::vec3> pos) {
  Open("guidePanel", false, pos ? std::any(*pos) : std::any());
}

void UIManager::HideGuide() {
  UIBase* guide = GetPanel("guidePanel");
  if (guide != nullptr && IsTop(guide)) OnRemove(guide, false);
}

// These wrappers fix a field name, an animation choice and a payload. The name must match the one
// given to SetPanel, or Open logs the request and returns null.
void UIManager::ShowPiggy() { Open("piggy", true, {}); }
void UIManager::ShowLuckyBag() { Open("luckyBag", true, {}); }
void UIManager::ShowPiggyReward() { Open("piggyReward", true, {}); }
void UIManager::ShowNewUser() { Open("newUser", true, {}); }
UIBase* UIManager::ShowRedPacket(const std::any& packet) { return Open("redPacketPanel", true, packet); }
UIBase* UIManager::ShowRedPacketReward(const std::any& packet) { return Open("redPacketRewardPanel", true, packet); }
UIBase* UIManager::ShowLifeRedPacketReward(const std::any& packet) {
  return Open("lifeRedPacketRewardPanel", true, packet);
}
void UIManager::ShowCommonReward(const std::any& packet) { Open("commonReward", true, packet); }

void UIManager::ShowCompleted(const RewardConfig& money, const RewardConfig& chips) {
  // Both rewards travel as one vector, money first; any_cast needs the exact type, so the panel
  // must ask for that same vector type.
  Open("completedPanel", false, std::any(std::vector<RewardConfig>{money, chips}));
}

void UIManager::ShowSetting() { Open("settingPanel", true, {}); }
void UIManager::ShowFinalTarget() { Open("finalTarget", true, {}); }
void UIManager::ShowCollectionsPanel() { Open("collectionPanel", true, {}); }
void UIManager::ShowWXCash() { Open("wxCashPanel", true, {}); }
void UIManager::ShowCashHistory() { Open("cashRecordPanel", true, {}); }
void UIManager::ShowCashPro() { Open("cashPro", true, {}); }
void UIManager::ShowWheel() { Open("spinPanel", true, {}); }
void UIManager::ShowSign() { Open("signPanel", true, {}); }
void UIManager::ShowCustomSign() { Open("customSignPanel", true, {}); }
void UIManager::RemoveSignInBox(UIBase* panel) { Remove(panel, false); }

UIBase* UIManager::ShowSignInBox(const std::string& closedSprite, const std::string& openSprite,
                                 const RewardConfig& reward) {
  const std::any data(SignInBoxReward{closedSprite, openSprite, reward});
  onPanelRequested.Invoke("signInBox", data);
  UIBase* box = GetPanel("signInBox");
  if (box == nullptr) {
    engine::Log::Warning("ui: signInBox requested, but the scene has no such panel");
    return nullptr;
  }
  // The registered box serves as a template: what is shown is a fresh copy under the manager.
  engine::GameObject* copy = engine::Instantiate(box->gameObject(), transform());
  auto* panel = copy->GetComponent<UIBase>();
  auto* rect = copy->GetComponent<engine::RectTransform>();
  copy->transform()->SetLocalPosition(glm::vec3(0));
  copy->transform()->SetLocalScale(glm::vec3(1));
  if (rect != nullptr) {
    rect->SetAnchors(glm::vec2(0), glm::vec2(1));
    rect->SetSizeDelta(glm::vec2(0));
  }
  if (panel != nullptr) ShowPanel(panel, false, data, SingleMode::SingleTop);
  return panel;
}
void UIManager::ShowSeckill() { Open("seckillPanel", false, {}); }
void UIManager::ShowBlindBox() { Open("blindboxPanel", true, blindBoxData ? blindBoxData() : std::any()); }
void UIManager::ShowInvite() { Open("inviteNewPanel", true, {}); }
void UIManager::ShowInviteRHistory(bool isRedeem) { Open("inviteRHistoryPanel", true, isRedeem); }
void UIManager::ShowInviteRedeem() { Open("inviteRedeemPanel", true, {}); }
// Stored as a float, so the receiver has to cast to float; double would not match.
void UIManager::ShowInviteRSuccess(float value) { Open("inviteRSuccessPanel", true, value); }
void UIManager::ShowInviteHelp() { Open("inviteHelpPanel", true, {}); }
void UIManager::ShowInviteShare() { Open("inviteSharePanel", true, {}); }
void UIManager::ShowInviteTips() { Open("inviteTipsPanel", true, {}); }
void UIManager::ShowInviteRecord(bool isSuccess) { Open("inviteRecordPanel", true, isSuccess); }

void UIManager::ShowInviteRank() {
  // With no check installed the config counts as loaded.
  if (!inviteRankConfigLoaded || inviteRankConfigLoaded()) {
    Open("inviteRank", true, {});
    return;
  }
  if (!updateInviteRankConfig) {
    Toast::Message("打开排行榜失败，请稍后重试!");
    return;
  }
  // The answer may come after this manager is destroyed, so the callback holds a Ref and tests it.
  engine::Ref<UIManager> self(this);
  updateInviteRankConfig([self]() {
    UIManager* m = self.Get();
    if (!m) return;
    // The callback carries no result, so the check is asked again to learn whether the update
    // worked.
    if (m->inviteRankConfigLoaded && m->inviteRankConfigLoaded()) {
      m->Open("inviteRank", true, {});
    } else {
      Toast::Message("打开排行榜失败，请稍后重试!");
    }
  });
}

void UIManager::ShowInviteRankInfo() { Open("inviteRankInfo", true, {}); }
void UIManager::ShowInviteRankLast() { Open("inviteRankLast", true, {}); }
void UIManager::ShowInviteRankReward() { Open("inviteRankReward", true, {}); }
void UIManager::ShowInviteRankTips(const std::string& reward) { Open("inviteRankTips", true, reward); }
void UIManager::ShowLifeAd() { Open("lifeAd", true, {}); }
void UIManager::ShowAutoCut() { Open("autoCutPanel", true, {}); }
void UIManager::ShowLimit(const std::string& prompt) { Open("limitPanel", true, prompt); }

void UIManager::ShowSlots() { Open("slotsPanel", true, {}); }
void UIManager::ShowSlotsReward(const std::any& config) { Open("slotsRewardPanel", true, config); }
void UIManager::HideSlotsReward() { Close("slotsRewardPanel"); }
void UIManager::ShowSlotsRewardList() { Open("slotsListPanel", true, {}); }
void UIManager::HideSlotsRewardList() { Close("slotsListPanel"); }

void UIManager::HideSlots() {
  Close("slotsPanel");
  // Runs even if the panel was not open, since Close then just returns.
  if (onHideSlots) onHideSlots();
}

void UIManager::Close(const std::string& field) {
  UIBase* panel = GetPanel(field);
  if (panel == nullptr || IndexOf(panel) < 0) return;
  if (!IsTop(panel)) {
    // A covered panel goes without animation, and the top panel is left as it is.
    OnRemove(panel, false);
    return;
  }
  // As the back operation, but past Block(): the machine's panel refuses the back key and
  // still closes itself.
  mPages.pop_back();
  panel->Hide(true);
  Prune();
  if (!mPages.empty()) mPages.back()->Back();
  RefreshTitle();
}
