// SignPanel: the streak check-in panel. It hosts the streak view (SignBehavious) and serves it
// the stored streak record, the claims through the server and the panel-level actions.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>

#include "client/ads/ui_ad_base.h"
#include "client/rewards/sign_behavious.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

class SignPanel : public engine::Behaviour<SignPanel, UIAdBase>, public CustomSignView::IInterface {
 public:
  engine::Ref<CustomSignView::SignBehavious> behavious;
  engine::Ref<engine::Button> closeButton;
  engine::Ref<engine::Button> goButton;

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;

  using UIAdBase::ShowInterstitial;
  std::shared_ptr<CustomSign> GetServerData() override;
  void GetServerData(std::function<void(std::shared_ptr<CustomSign>)> callback) override;
  void Apply(int32_t order, std::function<void(std::shared_ptr<CustomSign>)> callback) override;
  void Close() override;
  void SignGo() override;
  void Loading(float delay) override;
  void DisLoading() override;
  void Message(const std::string& text) override;
  void ShowInterstitial(const std::string& type) override;

 private:
  bool wired_ = false;
};
