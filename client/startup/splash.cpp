/*
 * Takes the player from launch to the game scene. Awake starts the services and Start asks for the
 * upgrade check; its answer leads to ToLogin, which logs in with the stored authorization or shows
 * the WeChat button. A login fetches the configs, these start a group of record fetches counted in
 * task, and the last one to end loads the game. Callbacks hold a Ref and test it, since the scene
 * may be gone when an answer arrives. A failed login or config fetch brings the login buttons
 * back.
 */
#include "client/startup/splash.h"

#include "client/config/config_manager.h"
#include "client/config/constants.h"
#include "client/net/api_manager.h"
#include "client/net/api_service.h"
#include "client/net/image_downloader.h"
#include "client/net/networking.h"
#include "client/net/slice_service.h"
#include "client/player/local_player.h"
#include "client/startup/ad_service_hook.h"
#include "client/startup/android_multiple_channel_manager.h"
#include "client/startup/device_risk.h"
#include "client/startup/notification.h"
#include "client/startup/notification_manager.h"
#include "client/startup/passday_login.h"
#include "client/startup/sdk_manager.h"
#include "client/startup/utils.h"
#include "client/ui/messenger.h"
#include "client/ui/toast.h"
#include "client/game/topbar.h"
#include "client/ui/ui_base.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/scene_manager.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/platform/native_bridge.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace {

int sRestarts = 0;
engine::Ref<Splash> gInstance;

// The start-up's fetch of a record: the facade's handling with a bounded number of transfer
// retries, so a path the server does not serve ends (without a record) instead of stalling.
template <class T>
ResponseHandler StartupFetch(ApiManager::Callback<T> callback) {
  return ApiManager::OnGlobalServerResponse<T>(std::move(callback), Splash::kStartupFetchRetries);
}

}  // namespace

// Hears the WeChat SDK for the splash; the SDK holds it weakly and the splash owns it, so an
// answer after the scene is gone finds nobody.
class Splash::WeChatHandler : public engine::wechat::IWXAPIEventHandler {
 public:
  explicit WeChatHandler(Splash* splash) : splash_(splash) {}
  void OnReq(const engine::wechat::BaseReq* request) override {
    if (Splash* s = splash_.Get()) s->OnReq(request);
  }
  void OnResp(const engine::wechat::BaseResp* response) override {
    if (Splash* s = splash_.Get()) s->OnResp(response);
  }

 private:
  engine::Ref<Splash> splash_;
};

Splash* Splash::Instance() { return gInstance.Get(); }

void Splash::OnCloned(const engine::CloneMap& map) {
  map.Remap(loading);
  map.Remap(login);
  map.Remap(group);
  map.Remap(wxLogin);
  map.Remap(select);
  map.Remap(download);
  map.Remap(cancel);
  map.Remap(upgrade);
  map.Remap(terms);
  map.Remap(privacy);
  // The source's handler points at the source splash, so a copy drops it and creates its own on
  // the first WeChat tap.
  api.reset();
  wxHandler_.reset();
  task = 0;
}

// The scene's copy of the layout wires its own buttons (copies keep no listeners).
void Splash::WireButtons() {
  auto wire = [this](engine::Component* on, void (Splash::*handler)()) {
    // The wired fields have different types (select is an image), so the button is looked up on
    // the same object; a field that is unset or has no button is skipped.
    auto* button = on ? on->GetComponent<engine::Button>() : nullptr;
    if (button == nullptr) return;
    engine::Ref<Splash> self(this);
    button->onClick.AddListener([self, handler]() {
      if (Splash* s = self.Get()) (s->*handler)();
    });
  };
  wire(wxLogin.Get(), &Splash::OnWeixinClicked);
  wire(select.Get(), &Splash::OnSelect);
  wire(terms.Get(), &Splash::OnTerms);
  wire(privacy.Get(), &Splash::OnPrivacy);
  wire(download.Get(), &Splash::OnDownload);
  wire(cancel.Get(), &Splash::OnCancel);
}

void Splash::Awake() {
  gInstance = engine::Ref<Splash>(this);
  WireButtons();
  // Without a channel the value already in Constants::isource stays.
  if (auto channel = AndroidMultipleChannelManager::GetChannelName()) Constants::isource = *channel;
  engine::Time::SetTargetFrameRate(60);
  engine::Screen::SetSleepTimeout(engine::Screen::kNeverSleep);
  Utils::Init();
  // Awake runs again after Restart. SdkManager, NotificationManager and Notification each keep
  // their own once-per-run flag, so the repeated calls do nothing.
  SdkManager::Init();
  Utils::GetOaid();
  ConfigManager::EnsureInstance();
  NotificationManager::Init();
  Notification::Init();
}

void Splash::OnDestroy() {
  // The new scene's splash may register before the old one is destroyed; the comparison keeps the
  // old one from clearing the new reference.
  if (gInstance.Get() == this) gInstance.Reset();
}

void Splash::Start() {
  const std::string id = std::to_string(LocalPlayer::GetUserId());
  ApiService::ReportDevice(id);
  ApiService::ReportLogin(id);
  if (login) login->SetActive(false);
  if (group) group->SetActive(false);
  if (select) select->SetSprite(doselect);
  if (loading) {
    engine::Tweens::LocalRotate(loading->transform(), glm::vec3(0, 0, -360), 2.0f, engine::RotateMode::FastBeyond360)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1)
        .SetUpdate(engine::TimeKind::Unscaled);
  }
  engine::Ref<Splash> self(this);
  // No login goes out before this answer, because ToLogin is reached only from OnUpgradeChecked
  // and from the upgrade panel's cancel button.
  ApiManager::UpgradeCheck([self](std::shared_ptr<::UpgradeCheck> info) {
    if (self) self->OnUpgradeChecked(std::move(info));
  });
  if (wxLogin) {
    engine::Transform* button = wxLogin->transform();
    // One loop takes 3 s: a 2 s pause, 0.5 s down to 0.92 and 0.5 s back to 1.0. Ending at full
    // size makes the repeat seamless.
    engine::Tweens::Sequence()
        .AppendInterval(2.0f)
        .Append(engine::Tweens::Scale(button, 0.92f, 0.5f).SetEase(engine::Ease::Linear))
        .Append(engine::Tweens::Scale(button, 1.0f, 0.5f).SetEase(engine::Ease::Linear))
        .SetLoops(-1)
        .SetUpdate(engine::TimeKind::Unscaled)
        .SetTarget(button);
  }
}

// Decides whether start-up goes on: 0 continues to login, 2 shows the upgrade panel without a
// cancel button, 3 shows it with one. With no record the player stays on the splash with a
// message.
void Splash::OnUpgradeChecked(std::shared_ptr<::UpgradeCheck> info) {
  if (!info) {
    Toast::Message("服务器连接失败");
    return;
  }
  switch (info->upgrade) {
    case 0:
      ToLogin();
      return;
    case 2:
    case 3:
      url = info->url;
      // Without an address the download button would lead nowhere, so even a forced upgrade goes
      // on to login.
      if (url.empty()) {
        ToLogin();
        return;
      }
      // The spinner is hidden while the panel waits for the player; ToLogin turns it on again if
      // the player cancels and an authorization is stored.
      if (loading) loading->gameObject()->SetActive(false);
      if (info->upgrade == 2) {
        // Forced: the player can only download.
        if (cancel) cancel->gameObject()->SetActive(false);
        if (download) {
          download->SetAnchoredPosition(glm::vec2(0, -273));
          download->SetSizeDelta(glm::vec2(780, 156));
        }
      }
      if (upgrade) upgrade->Show(std::any(), true);
      return;
    default:
      // 1 and unknown values: nothing further.
      return;
  }
}

// The panel opens only after OnUpgradeChecked has stored a non-empty url. It stays open after this
// call, so a forced upgrade still blocks the login when the player comes back.
void Splash::OnDownload() { engine::NativeBridge::OpenURL(url); }

void Splash::OnCancel() {
  if (upgrade) upgrade->Hide(true);
  ToLogin();
}

void Splash::ToLogin() {
  // An empty authorization means there is nothing to log in with silently, so the buttons appear
  // and the flow waits for OnWeixinClicked.
  if (LocalPlayer::GetAuthorization().empty()) {
    if (login) login->SetActive(true);
    if (group) group->SetActive(true);
    if (select) select->SetSprite(doselect);
    if (loading) loading->gameObject()->SetActive(false);
    return;
  }
  if (loading) loading->gameObject()->SetActive(true);
  engine::Ref<Splash> self(this);
  ApiManager::Login([self](std::shared_ptr<LoginBean> result) {
    if (self) self->OnLoginResult(std::move(result));
  });
}

// The sprite on show is itself the consent state; this class keeps no separate flag. An unset
// doselect reads as no consent, where comparing two empty sprites would have read as consent.
bool Splash::IsConsentGiven() const { return select && doselect && select->sprite() == doselect; }

void Splash::OnSelect() {
  if (!select) return;
  select->SetSprite(IsConsentGiven() ? unselect : doselect);
}

void Splash::OnTerms() { engine::NativeBridge::OpenURL(Constants::TERMS_URL); }

void Splash::OnPrivacy() { engine::NativeBridge::OpenURL(Constants::PRIVACY_URL); }

// Switches between waiting for the player (buttons shown, spinner hidden) and waiting for the
// server (the reverse). The failure paths pass true so the player can try again, which also brings
// up the buttons after a silent login that had not shown them.
void Splash::SetBtnEnabled(bool enabled) {
  if (login) login->SetActive(enabled);
  if (group) group->SetActive(enabled);
  if (wxLogin) wxLogin->SetInteractable(enabled);
  if (select) {
    if (auto* button = select->GetComponent<engine::Button>()) button->SetInteractable(enabled);
  }
  if (loading) loading->gameObject()->SetActive(!enabled);
}

void Splash::OnWeixinClicked() {
  if (!IsConsentGiven()) {
    Toast::Message("请确认同意用户协议与隐私政策!");
    return;
  }
  // Created on the first tap and kept for later ones. The handler goes into wxHandler_ first,
  // because the SDK's weak hold would not keep a temporary alive, and the app id is registered
  // before any request is sent.
  if (!api) {
    wxHandler_ = std::make_shared<WeChatHandler>(this);
    api = engine::wechat::WXApi::CreateWXAPI(Constants::WX_APPID, wxHandler_);
    api->RegisterApp(Constants::WX_APPID);
  }
  if (!api->IsWXAppInstalled()) {
    SetBtnEnabled(true);
    Toast::Message("请先安装微信!");
    return;
  }
  // Success here means only that the request was handed over; the player's decision arrives later
  // in OnResp. The buttons are left as they are, so the player can tap again if WeChat never
  // answers.
  if (!api->SendReq(engine::wechat::SendAuthReq("snsapi_userinfo", "slice"))) {
    Toast::Message("微信尚未登录，请登录后重试。");
  }
}

void Splash::OnResp(const engine::wechat::BaseResp* response) {
  // Answers to other kinds of request give null here and are ignored.
  auto* auth = dynamic_cast<const engine::wechat::SendAuthResp*>(response);
  if (auth == nullptr) return;
  if (auth->errCode == engine::wechat::ERR_AUTH_DENIED) {
    SetBtnEnabled(true);
    Toast::Message("授权被拒绝");
    return;
  }
  // Any code other than success or denial is reported as a cancelled login.
  if (auth->errCode != engine::wechat::ERR_OK) {
    SetBtnEnabled(true);
    Toast::Message("取消登录");
    return;
  }
  // Locks the buttons while the code is exchanged, so a second tap cannot start a parallel login.
  // They stay locked through the config and record fetches unless one of the first two steps
  // fails.
  SetBtnEnabled(false);
  engine::Ref<Splash> self(this);
  ApiManager::WXLogin(auth->code, [self](std::shared_ptr<LoginBean> result) {
    if (self) self->OnLoginResult(std::move(result));
  });
}

// Both the silent login and the WeChat login end here.
void Splash::OnLoginResult(std::shared_ptr<LoginBean> result) {
  if (!result) {
    SetBtnEnabled(true);
    return;
  }
  DeviceRisk::TriggerAllSend();
  LocalPlayer::UpdateRpOfflineNormal(result->rp_offline_normal);
  const std::string id = std::to_string(LocalPlayer::GetUserId());
  // Start already sent these reports with the user id known at launch; they are repeated because
  // the login may have set another.
  ApiService::ReportDevice(id);
  ApiService::ReportLogin(id);
  SliceService::SupportIds();
  engine::Ref<Splash> self(this);
  ApiManager::GetConfigs([self](std::shared_ptr<ConfigBean> config) {
    if (self) self->OnConfigResult(std::move(config));
  });
}

void Splash::LoadAds(const ConfigBean& config) {
  // Follows ad_unit[key]["custom"] to the unit for the player's test group. Any missing step gives
  // an empty string, which orBuiltIn replaces with the built-in constant, so a config without a
  // "native" entry loads TOPON_NATIVE.
  auto unitOf = [&config](const std::string& key) -> std::string {
    if (!config.ad_unit) return "";
    auto kind = config.ad_unit->find(key);
    if (kind == config.ad_unit->end()) return "";
    auto custom = kind->second.find("custom");
    if (custom == kind->second.end() || !custom->second) return "";
    return custom->second->GetAdUnit(LocalPlayer::GetABTestGroup(key));
  };
  auto orBuiltIn = [](std::string unit, const std::string& builtIn) { return unit.empty() ? builtIn : unit; };
  const std::string video = orBuiltIn(unitOf("video"), Constants::TOPON_VIDEO);
  const std::string inter = orBuiltIn(unitOf("inter"), Constants::TOPON_INTER);
  const std::string interFull = orBuiltIn(unitOf("inter_full"), Constants::TOPON_INTER_FULL);
  const std::string native = orBuiltIn(unitOf("native"), Constants::TOPON_NATIVE);
  const AdServiceHook& ads = AdServiceHook::Current();
  if (ads.loadRewardedVideo) ads.loadRewardedVideo(video);
  if (ads.loadInterstitial) {
    ads.loadInterstitial(inter, false);
    ads.loadInterstitial(interFull, true);
  }
  if (ads.loadNative) ads.loadNative(native);
}

void Splash::OnConfigResult(std::shared_ptr<ConfigBean> config) {
  if (!config) {
    SetBtnEnabled(true);
    return;
  }
  LoadAds(*config);
  for (const char* name : {"ad2chips", "cost_life", "cash_line"}) {
    ApiService::ReportABTest(name, LocalPlayer::GetABTestGroup(name));
  }
  engine::Ref<Splash> self(this);
  // The starting 2 stands for the spin and sign fetches, which are sent last; the blind box adds 1
  // and an enabled seckill another, making 3 or 4. Because those two are counted up front, even an
  // answer that came at once could not bring the count to zero before every fetch is sent.
  task = 2;
  if (LocalPlayer::IsSeckillEnable()) {
    task += 1;
    SliceService::SeckillInfo(StartupFetch<SeckillBalance>([self](std::shared_ptr<SeckillBalance> info) {
      if (self) self->OnSeckillInfo(std::move(info));
    }));
  }
  task += 1;
  SliceService::GetBlinkBoxInfo(StartupFetch<BlindBoxInfo>([self](std::shared_ptr<BlindBoxInfo> info) {
    if (self) self->OnBlindBoxInfo(std::move(info));
  }));
  SliceService::SpinInfo(StartupFetch<SpinSignBalance>([self](std::shared_ptr<SpinSignBalance> info) {
    if (self) self->OnSpinInfo(std::move(info));
  }));
  SliceService::CustomSignInfo(StartupFetch<SpinSignBalance>([self](std::shared_ptr<SpinSignBalance> info) {
    if (self) self->OnCustomSign(std::move(info));
  }));
}

// A fetch that ends without a record still completes its task: the game starts without that
// activity's record rather than never.
void Splash::OnSeckillInfo(std::shared_ptr<SeckillBalance> info) {
  if (info) LocalPlayer::UpdateCustomSeckillInfo(info->custom_seckill);
  CompleteTask();
}

void Splash::OnBlindBoxInfo(std::shared_ptr<BlindBoxInfo> info) {
  if (info) LocalPlayer::UpdateBlindBox(info->custom_mystery);
  CompleteTask();
}

void Splash::OnSpinInfo(std::shared_ptr<SpinSignBalance> info) {
  if (info) LocalPlayer::UpdateSpinInfo(info->spin);
  CompleteTask();
}

void Splash::OnCustomSign(std::shared_ptr<SpinSignBalance> info) {
  if (info) LocalPlayer::UpdateCustomSign(info->custom_sign);
  CompleteTask();
}

// Each fetch must get here exactly once, with or without a record: a missed call would leave the
// player on the splash, and an extra one would start the game early.
void Splash::CompleteTask() {
  task -= 1;
  if (task > 0) return;
  StartGame();
  // After a restart the loop object already exists, and this call only hands it the new refresh
  // record.
  PassdayLogin::StartLoop();
}

void Splash::StartGame() {
  auto operation = engine::SceneManager::LoadSceneAsync(kGameSceneIndex);
  if (!operation) return;
  // The event is tracked when the scene has finished loading, not when it is requested. The
  // callback captures nothing from the splash, which may be gone by then.
  operation->OnCompleted([] { SdkManager::TrackEvent("Game_enter"); });
}

// Returns to the splash within the same process, so statics survive and must be reset by hand.
// Tweens, downloads, requests and message listeners are stopped before the scene loads, so that
// none of them calls into objects of the scene being left.
void Splash::Restart() {
  ++sRestarts;
  engine::Log::Info("restart to the splash scene");
  Topbar::first = true;
  engine::Tweens::KillAll();
  ImageDownloader::CancelAll();
  ImageDownloader::ReleaseAll();
  Networking::CancelAllRequest();
  Messenger::UnRegisterAll();
  // With the authorization gone, the new splash's ToLogin shows the WeChat button instead of
  // logging the same player in silently.
  LocalPlayer::ClearAuthorization();
  engine::SceneManager::LoadScene(kSceneName);
}

int Splash::restartCount() { return sRestarts; }
