// Splash: the controller of the first scene. It starts the device bridge and the SDKs, asks
// whether the app must be upgraded, logs the player in (automatically with a stored
// authorization, or through WeChat once the player has accepted the user agreement and the
// privacy policy), fetches the configuration and the activity records, hands the ad units to
// the ad service and loads the game scene. The restart is the way back to it from anywhere
// (expired login, settings, failed verification).
//
// Every server callback and the WeChat answer hold the splash weakly: one that arrives after
// the scene is gone does nothing.
#pragma once

#include "client/net/wire/records.h"
#include "engine/core/component.h"
#include "engine/platform/wechat_sdk.h"
#include "engine/ui/sprite.h"

#include <memory>
#include <string>

namespace engine {
class Button;
class Image;
class RectTransform;
}  // namespace engine

class UIBase;

class Splash : public engine::Behaviour<Splash> {
 public:
  static constexpr const char* kSceneName = "Splash";
  static constexpr int kGameSceneIndex = 1;
  // Transfer retries of each start-up fetch before it counts as finished without a record.
  static constexpr int kStartupFetchRetries = 4;

  // Scene data.
  engine::Ref<engine::Image> loading;       // the spinner
  engine::Ref<engine::GameObject> login;    // the WeChat login group
  engine::Ref<engine::GameObject> group;    // the consent group
  engine::Ref<engine::Button> wxLogin;
  engine::Ref<engine::Image> select;        // the consent check box; its sprite is its state
  engine::SpriteRef doselect;
  engine::SpriteRef unselect;
  engine::Ref<engine::RectTransform> download;
  engine::Ref<engine::RectTransform> cancel;
  engine::Ref<UIBase> upgrade;
  engine::Ref<engine::Button> terms;    // the links to the two pages
  engine::Ref<engine::Button> privacy;

  std::shared_ptr<engine::wechat::WXApi> api;
  std::string url;
  int32_t task = 0;

  static Splash* Instance();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnCloned(const engine::CloneMap& map) override;
  uint32_t UpdatePhases() const override { return 0; }

  // Buttons.
  void OnWeixinClicked();
  void OnSelect();
  void OnTerms();
  void OnPrivacy();
  void OnDownload();
  void OnCancel();

  // WeChat.
  void OnReq(const engine::wechat::BaseReq* request) {}
  void OnResp(const engine::wechat::BaseResp* response);

  // Server callbacks.
  void OnUpgradeChecked(std::shared_ptr<UpgradeCheck> info);
  void OnLoginResult(std::shared_ptr<LoginBean> login);
  void OnConfigResult(std::shared_ptr<ConfigBean> config);
  void OnSeckillInfo(std::shared_ptr<SeckillBalance> info);
  void OnSpinInfo(std::shared_ptr<SpinSignBalance> info);
  void OnCustomSign(std::shared_ptr<SpinSignBalance> info);
  void OnBlindBoxInfo(std::shared_ptr<BlindBoxInfo> info);

  void SetBtnEnabled(bool enabled);
  bool IsConsentGiven() const;

  // Brings the app back to the login screen: stops UI animations, drops image loads and
  // cached pictures, cancels every HTTP request, unregisters every event-bus listener,
  // forgets the stored authorization and loads the splash scene.
  static void Restart();
  // How many restarts this process has made (tests, diagnostics).
  static int restartCount();

 private:
  class WeChatHandler;

  void WireButtons();
  void ToLogin();
  void LoadAds(const ConfigBean& config);
  void CompleteTask();
  void StartGame();

  std::shared_ptr<WeChatHandler> wxHandler_;
};
