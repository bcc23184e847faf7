#include "client/rewards/sign_panel.h"

#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/rewards/panel_nodes.h"
#include "client/startup/loading_server.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

using panel_nodes::Node;
using panel_nodes::TextNode;

namespace {

// Streak answers: the balance and the streak record are stored, the caller gets the streak.
void Stored(const std::shared_ptr<SpinSignBalance>& answer,
            const std::function<void(std::shared_ptr<CustomSign>)>& callback) {
  if (!answer) {
    if (callback) callback(nullptr);
    return;
  }
  LocalPlayer::UpdateBalance(answer->balance);
  LocalPlayer::UpdateCustomSign(answer->custom_sign);
  if (callback) callback(answer->custom_sign);
}

engine::Button* ButtonNode(const std::string& name, engine::GameObject* parent, glm::vec2 size) {
  engine::GameObject* go = Node(name, parent, size);
  go->AddComponent<engine::Image>();
  return go->AddComponent<engine::Button>();
}

}  // namespace

SignPanel* SignPanel::Build(engine::GameObject* parent, int slots) {
  engine::GameObject* root = panel_nodes::PanelRoot("SignPanel", parent);
  auto* p = root->AddComponent<SignPanel>();
  engine::GameObject* view = Node("View", root);
  auto* b = view->AddComponent<CustomSignView::SignBehavious>();
  b->days = engine::Ref<engine::Text>(TextNode("Days", view));
  b->surpuls = engine::Ref<engine::Text>(TextNode("Surplus", view));
  for (int i = 0; i < slots; ++i) {
    engine::GameObject* slot = Node("Milestone" + std::to_string(i + 1), view, {300, 400});
    TextNode("Cash", slot);
    TextNode("Continue", slot);
    Node("Opened", slot, {200, 200})->AddComponent<engine::Image>();
    Node("Running", slot, {200, 60})->AddComponent<engine::Image>();
    engine::GameObject* close = Node("Close", slot, {200, 200});
    ButtonNode("Icon", close, {180, 90});
    engine::GameObject* pro = Node("Pro", close, {240, 60});
    TextNode("Count", pro);
    engine::GameObject* bg = Node("Bg", pro, {240, 24});
    Node("Pro", bg, {0, CustomSignView::SignBehavious::kFillHeight})->AddComponent<engine::Image>();
    b->rects.emplace_back(slot);
  }
  p->behavious = engine::Ref<CustomSignView::SignBehavious>(b);
  p->closeButton = engine::Ref<engine::Button>(ButtonNode("Close", root, {80, 80}));
  p->goButton = engine::Ref<engine::Button>(ButtonNode("Go", root, {400, 120}));
  p->Awake();
  return p;
}

void SignPanel::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  map.Remap(behavious);
  map.Remap(closeButton);
  map.Remap(goButton);
  wired_ = false;
}

void SignPanel::Awake() {
  if (behavious) behavious->SetInterface(this);
  if (wired_) return;
  wired_ = true;
  engine::Ref<CustomSignView::SignBehavious> view = behavious;
  if (closeButton) closeButton->onClick.AddListener([view]() {
    if (view) view->Close();
  });
  if (goButton) goButton->onClick.AddListener([view]() {
    if (view) view->Goto();
  });
}

void SignPanel::OnShow(const std::any& data) {
  UIAdBase::OnShow(data);
  if (behavious) behavious->Refresh();
}

std::shared_ptr<CustomSign> SignPanel::GetServerData() { return LocalPlayer::GetCustomSign(); }

void SignPanel::GetServerData(std::function<void(std::shared_ptr<CustomSign>)> callback) {
  ApiManager::CustomSignInfo([callback](std::shared_ptr<SpinSignBalance> answer) { Stored(answer, callback); });
}

void SignPanel::Apply(int32_t order, std::function<void(std::shared_ptr<CustomSign>)> callback) {
  ApiManager::CustomSignApply(order, [callback](std::shared_ptr<SpinSignBalance> answer) { Stored(answer, callback); });
}

void SignPanel::Close() { UIManager::Back(true); }

void SignPanel::SignGo() {
  UIManager* ui = UIManager::Instance();
  if (ui == nullptr) return;
  ui->Clear();
  ui->ShowWheel();
}

void SignPanel::Loading(float delay) { LoadingServer::Show(delay); }
void SignPanel::DisLoading() { LoadingServer::Hide(); }
void SignPanel::Message(const std::string& text) { Toast::Message(text); }
void SignPanel::ShowInterstitial(const std::string& type) { UIAdBase::ShowInterstitial(type, true); }
