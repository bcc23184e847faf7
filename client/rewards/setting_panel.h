// SettingPanel: who the player is (version, WeChat head image, id, nickname or "游客"), the
// sound switch, the terms and privacy pages, contact, and the exit back to the login flow.
// Its parts are the layout's children by fixed names, found when it wakes.
#pragma once

#include <any>
#include <string>

#include "client/ui/ui_base.h"
#include "engine/core/object.h"

namespace engine {
class Image;
class RectTransform;
class Text;
}  // namespace engine

class SettingPanel : public engine::Behaviour<SettingPanel, UIBase> {
 public:
  static constexpr const char* kGuestName = "游客";
  static constexpr const char* kNativeType = "2002";
  static constexpr float kNativeLift = 320.0f;

  // The layout's names.
  static constexpr const char* kContentPath = "Content";
  static constexpr const char* kVersionPath = "Content/Version";
  static constexpr const char* kAvatarPath = "Content/Avatar";
  static constexpr const char* kIdPath = "Content/Id";
  static constexpr const char* kUserNamePath = "Content/UserName";
  static constexpr const char* kSoundPath = "Content/Sound";
  static constexpr const char* kSoundIconPath = "Content/Sound/Icon";

  // Scene data.
  engine::Ref<engine::Text> version;
  engine::Ref<engine::Image> avater;
  engine::Ref<engine::Text> id;
  engine::Ref<engine::Text> userName;
  engine::Ref<engine::Image> btn;      // the sound switch
  engine::Ref<engine::Image> btnIcon;  // and its icon
  std::string btnSelected = "button_gold";
  std::string btnUnselected = "switch_bg";
  std::string btnIconSelected = "checkbox_on";
  std::string btnIconUnselected = "checkbox_off";

  bool native = false;

  static std::string VersionText(const std::string& versionName) { return "版本" + versionName; }
  static std::string IdText(int64_t userId);
  static std::string NameText(const std::string& nickname) { return nickname.empty() ? kGuestName : nickname; }

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnCloned(const engine::CloneMap& map) override;

  void DrawSound();
  void OnSound();
  void OnTerms();
  void OnPrivacy();
  void OnContact();
  void Close();
  void Exit();

 private:
  engine::RectTransform* ContentRect();
  bool wired_ = false;
};
