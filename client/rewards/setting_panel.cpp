/*
 * Finds the settings panel's parts by fixed child paths, fills them with the player's details on
 * each showing and handles its buttons. Awake does the lookup and wires the buttons once per copy,
 * and OnShow then draws the texts, the picture and the sound switch. The sound state lives in
 * Player, so the panel only reads it, flips it and redraws. A native ad may be shown along with
 * the panel, which moves the content, and both ways out hide it first.
 */
#include "client/rewards/setting_panel.h"

#include "client/ads/advertising_manager.h"
#include "client/config/constants.h"
#include "client/net/image_downloader.h"
#include "client/player/local_player.h"
#include "client/player/player.h"
#include "client/rewards/panel_nodes.h"
#include "client/startup/splash.h"
#include "client/startup/utils.h"
#include "client/ui/ui_manager.h"
#include "client/util/format_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/platform/native_bridge.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

using panel_nodes::Child;

// User id 42 becomes "ID: 42".
std::string SettingPanel::IdText(int64_t userId) { return FormatUtils::Format("ID: {0}", userId); }

void SettingPanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(version);
  map.Remap(avater);
  map.Remap(id);
  map.Remap(userName);
  map.Remap(btn);
  map.Remap(btnIcon);
  // The copy needs its own listeners, bound to itself, so its Awake must run the wiring again.
  wired_ = false;
}

void SettingPanel::Awake() {
  // Wiring twice would add each listener twice, and one tap on the sound switch would then flip
  // the setting and flip it straight back.
  if (wired_) return;
  wired_ = true;
  engine::GameObject* root = gameObject();
  // Only links that are still empty are looked up, so a part assigned beforehand is kept.
  if (!aniRect) aniRect = Child<engine::RectTransform>(root, kContentPath);
  if (!version) version = Child<engine::Text>(root, kVersionPath);
  if (!avater) avater = Child<engine::Image>(root, kAvatarPath);
  if (!id) id = Child<engine::Text>(root, kIdPath);
  if (!userName) userName = Child<engine::Text>(root, kUserNamePath);
  if (!btn) btn = Child<engine::Image>(root, kSoundPath);
  if (!btnIcon) btnIcon = Child<engine::Image>(root, kSoundIconPath);
  const std::pair<const char*, void (SettingPanel::*)()> buttons[] = {
      {kSoundPath, &SettingPanel::OnSound},         {"Content/Terms", &SettingPanel::OnTerms},
      {"Content/Privacy", &SettingPanel::OnPrivacy}, {"Content/Contact", &SettingPanel::OnContact},
      {"Content/Close", &SettingPanel::Close},       {"Content/Exit", &SettingPanel::Exit}};
  for (const auto& [path, handler] : buttons) {
    // A layout may leave out a button; its handler is then simply not wired.
    if (auto* b = Child<engine::Button>(root, path)) b->onClick.AddListener(this, handler);
  }
}

engine::RectTransform* SettingPanel::ContentRect() { return Child<engine::RectTransform>(gameObject(), kContentPath); }

void SettingPanel::OnShow(const std::any& data) {
  UIBase::OnShow(data);
  if (version) version->SetText(VersionText(Utils::GetVersionName()));
  // A guest has no head image; the layout's picture stays.
  if (avater) ImageDownloader::Load(avater.Get(), LocalPlayer::GetHeadImg(), false);
  if (id) id->SetText(IdText(LocalPlayer::GetUserId()));
  if (userName) userName->SetText(NameText(LocalPlayer::GetNickName()));
  DrawSound();
  native = AdvertisingManager::Instance()->ShowNative(kNativeType, this);
  if (engine::RectTransform* rect = ContentRect()) {
    // Only the height changes, and it is set on both outcomes: 320 with an ad, 0 without. A lift
    // from an earlier showing therefore does not linger.
    rect->SetAnchoredPosition(glm::vec2(rect->anchoredPosition().x, native ? kNativeLift : 0.0f));
  }
}

void SettingPanel::DrawSound() {
  const bool on = Player::IsSFX();
  if (btn) btn->SetSprite(on ? btnSelected : btnUnselected);
  if (btnIcon) btnIcon->SetSprite(on ? btnIconSelected : btnIconUnselected);
}

void SettingPanel::OnSound() {
  // Player is changed before the redraw, because DrawSound reads the state back from there.
  Player::SetSFX(!Player::IsSFX());
  DrawSound();
}

void SettingPanel::OnTerms() { engine::NativeBridge::OpenURL(Constants::TERMS_URL); }

void SettingPanel::OnPrivacy() { engine::NativeBridge::OpenURL(Constants::PRIVACY_URL); }

void SettingPanel::OnContact() { Utils::ContaceUs(""); }

void SettingPanel::Close() {
  // Hidden without looking at the native flag, and before the panel leaves the screen.
  AdvertisingManager::Instance()->HideNative();
  UIManager::Back(true);
}

void SettingPanel::Exit() {
  AdvertisingManager::Instance()->HideNative();
  Splash::Restart();
}
