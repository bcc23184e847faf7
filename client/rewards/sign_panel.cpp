/*
 * Connects the streak view to the server, the stored player data and the screen. Awake hands the
 * view this panel as its interface, and each OnShow refreshes the view. Both server calls end in
 * Stored, which writes the answer to LocalPlayer before passing the streak on, so a callback that
 * reads the synchronous GetServerData already gets the new record.
 */
#include "client/rewards/sign_panel.h"

#include "client/net/api_manager.h"
#include "client/player/local_player.h"
#include "client/startup/loading_server.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "engine/core/object_ops.h"
#include "engine/ui/button.h"

namespace {

// Streak answers: the balance and the streak record are stored, the caller gets the streak.
void Stored(const std::shared_ptr<SpinSignBalance>& answer,
            const std::function<void(std::shared_ptr<CustomSign>)>& callback) {
  // A null answer changes no stored data and reaches the caller as a null streak, so callbacks
  // have to accept null.
  if (!answer) {
    if (callback) callback(nullptr);
    return;
  }
  LocalPlayer::UpdateBalance(answer->balance);
  LocalPlayer::UpdateCustomSign(answer->custom_sign);
  if (callback) callback(answer->custom_sign);
}

}  // namespace

void SignPanel::OnCloned(const engine::CloneMap& map) {
  UIAdBase::OnCloned(map);
  map.Remap(behavious);
  map.Remap(closeButton);
  map.Remap(goButton);
  // The listeners capture the view they were made for, so Awake has to attach new ones that lead
  // to the copy's own view.
  wired_ = false;
}

void SignPanel::Awake() {
  // Stands before the wired_ check, so a repeated Awake still points the view at this panel but
  // adds no second listener.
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
  // The lambda holds the callback and not the panel, so a late answer is stored even if the panel
  // is gone.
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
