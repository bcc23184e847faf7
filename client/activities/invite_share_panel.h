// InviteSharePanel: the share page. Four modes: the share picture (the player's avatar and a
// QR code of the invitation address on the share background) for a friend or for moments,
// the QR code alone, and the address as text to copy.
#pragma once

#include <string>

#include "client/ui/ui_base.h"
#include "engine/render/picture.h"

namespace Com::Invite {

class InviteController;

class InviteSharePanel : public engine::Behaviour<InviteSharePanel, UIBase> {
 public:
  static constexpr int kQrSize = 256;
  static constexpr int kSharedQrSize = 180;
  static constexpr float kAvatarSize = 185;
  static constexpr const char* kSaved = "已保存到本地\n扫描二维码下载游戏";
  static constexpr const char* kCopied = "链接复制成功\n快发给你的微信好友吧！";
  static const char* ModeText(int mode);

  // Scene data: the mode buttons' sprites and the share background.
  std::string selectedSprite = "invite_mode_on";
  std::string plainSprite = "invite_mode_off";
  std::string shareBackground = "invite_share_bg";

  int mode = -1;
  std::string lastSaved;  // the path of the last picture saved

  void Awake() override;
  void OnShow(const std::any& data) override;
  void OnDestroy() override;
  void SelectMode(int index);
  void Share();
  void CopyLink();
  // The share picture as the share page composes it: the avatar resampled to its image's size,
  // the QR code to 180 x 180, both at their images' places.
  engine::Picture ComposeShareImage() const;
  void ShareImage2Wx(int scene);

 private:
  engine::Picture QrPicture() const;
  std::string url_;
  engine::Ref<InviteController> controller_;
  std::string qrName_;
};

}  // namespace Com::Invite
