/*
 * Shows the invitation in four modes and saves or copies what the chosen one stands for. OnShow
 * takes the address from the controller and builds the QR sprite from it, so it has to run before
 * anything that uses `url_`. SelectMode then decides which preview is visible, and Share acts on
 * `mode`: a composed picture for 0 and 1, the bare QR code for 2, the link for 3. After a picture
 * mode the Tips box opens, with its buttons for WeChat and QQ.
 */
#include "client/activities/invite_share_panel.h"

#include "client/activities/invite_page.h"
#include "client/net/image_downloader.h"
#include "client/player/local_player.h"
#include "client/startup/share_tool.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"

namespace Com::Invite {

namespace {
constexpr const char* kModes[] = {"分享好友", "发朋友圈", "保存二维码", "复制链接"};
constexpr const char* kAvatar = "Content/share_img/avatar";
constexpr const char* kQrImage = "Content/share_img/qrcode";
}  // namespace

// An index outside 0 to 3 gives the empty text, which includes the -1 that `mode` starts with.
const char* InviteSharePanel::ModeText(int index) { return index >= 0 && index < 4 ? kModes[index] : ""; }

void InviteSharePanel::Awake() {
  engine::GameObject* go = gameObject();
  controller_ = engine::Ref<InviteController>(page::ControllerOf(go));
  page::Show(go, "Tips", false);
  engine::Ref<InviteSharePanel> self(this);
  page::Click(go, "Content/btn_cancel", [] { UIManager::Back(true); });
  page::Click(go, "Content/btn_share", [self] {
    if (self) self->Share();
  });
  page::Click(go, "Content/share_url/btn_copy", [self] {
    if (self) self->CopyLink();
  });
  for (int i = 0; i < 4; ++i) {
    page::Click(go, "Content/btn_" + std::to_string(i), [self, i] {
      // Tapping the mode already chosen is ignored, so its sprites and previews are not set again.
      if (self && self->mode != i) self->SelectMode(i);
    });
  }
  page::Click(go, "Tips/Content/btn_close", [self] {
    if (self) page::Show(self->gameObject(), "Tips", false);
  });
  page::Click(go, "Tips/Content/btn_wx", [] { ShareTool::Jump2Wx(); });
  page::Click(go, "Tips/Content/btn_qq", [] { ShareTool::Jump2QQ(); });
}

void InviteSharePanel::OnShow(const std::any&) {
  engine::GameObject* go = gameObject();
  url_ = controller_ ? controller_->GetInviteUrl() : std::string();
  // A name never used before, across scenes too: the renderer keeps a picture by its name.
  static int made = 0;
  // The previous showing's sprite is released before its name is replaced, since afterwards
  // nothing here would remember which one to release. OnDestroy does the same for the last one.
  if (!qrName_.empty()) UITool::ReleaseSprite(qrName_);
  qrName_ = "qrcode-" + std::to_string(++made);
  const engine::SpriteRef qr = UITool::MakeSprite(qrName_, QrPicture());
  // One sprite serves both the code inside the share picture and the code shown alone.
  if (auto* image = page::Get<engine::Image>(go, kQrImage)) image->SetSprite(qr);
  if (auto* image = page::Get<engine::Image>(go, "Content/share_qrcode")) image->SetSprite(qr);
  // Without an avatar address the image keeps the sprite it already has.
  if (auto* avatar = page::Get<engine::Image>(go, kAvatar); avatar && !LocalPlayer::GetHeadImg().empty()) {
    ImageDownloader::Load(avatar, LocalPlayer::GetHeadImg(), kAvatarSize, kAvatarSize);
  }
  page::SetText(go, "Content/share_url/text_url", url_);
  mode = -1;
  SelectMode(0);
}

void InviteSharePanel::OnDestroy() {
  if (!qrName_.empty()) UITool::ReleaseSprite(qrName_);
}

// Encodes `url_` afresh on each call, so the result follows the address taken by the latest
// OnShow.
engine::Picture InviteSharePanel::QrPicture() const { return UITool::GetQRCode2D(url_, kQrSize, kQrSize); }

void InviteSharePanel::SelectMode(int index) {
  engine::GameObject* go = gameObject();
  mode = index;
  for (int i = 0; i < 4; ++i) {
    engine::GameObject* button = page::Find(go, "Content/btn_" + std::to_string(i));
    if (button == nullptr) continue;
    if (auto* image = button->GetComponent<engine::Image>()) {
      // The native size is applied after the sprite is set, because it depends on which sprite the
      // image holds.
      image->SetSprite(i == index ? selectedSprite : plainSprite);
      image->SetNativeSize();
    }
    // The button's first child is drawn at full size when chosen and at 0.8 otherwise; a button
    // with no children is left as it is.
    if (button->transform()->childCount() > 0) {
      button->transform()->GetChild(0)->SetLocalScale(glm::vec3(i == index ? 1.0f : 0.8f));
    }
  }
  page::SetText(go, "Content/btn_share/Text", ModeText(index));
  // Modes 0 and 1 share one preview, so switching between them changes only the buttons and the
  // caption.
  page::Show(go, "Content/share_img", index == 0 || index == 1);
  page::Show(go, "Content/share_qrcode", index == 2);
  page::Show(go, "Content/share_url", index == 3);
}

void InviteSharePanel::Share() {
  engine::GameObject* go = gameObject();
  // Copying is handled before the permission check because it writes no file; the other modes stop
  // here silently when permission is not given.
  if (mode == 3) {
    CopyLink();
    return;
  }
  if (!ShareTool::IsFilePermission()) return;
  if (mode == 0 || mode == 1) {
    lastSaved = UITool::SaveTexture2Local(ComposeShareImage());
  } else if (mode == 2) {
    lastSaved = UITool::SaveTexture2Local(QrPicture());
    Toast::Message(kSaved);
  }
  page::Show(go, "Tips", true);
}

void InviteSharePanel::CopyLink() {
  ShareTool::SetClipText(url_);
  Toast::Message(kCopied);
}

engine::Picture InviteSharePanel::ComposeShareImage() const {
  engine::GameObject* go = gameObject();
  const engine::Picture background = UITool::CopySprie2Texture(engine::SpriteAtlas::Get(shareBackground));
  // Stays an empty picture when the avatar image, its sprite or its rectangle is missing, and the
  // composition goes on without it.
  engine::Picture avatar;
  glm::vec2 avatarPos(0);
  if (auto* image = page::Get<engine::Image>(go, kAvatar)) {
    const auto* rect = image->gameObject()->GetComponent<engine::RectTransform>();
    avatarPos = glm::vec2(image->transform()->localPosition());
    if (image->sprite() && rect) {
      // The target size is cut to whole pixels: a width of 185.7 becomes 185.
      avatar = UITool::ScaleTexture(UITool::CopySprie2Texture(image->sprite()), static_cast<int>(rect->rect().width),
                                    static_cast<int>(rect->rect().height));
    }
  }
  engine::Picture qr;
  glm::vec2 qrPos(0);
  if (auto* image = page::Get<engine::Image>(go, kQrImage)) {
    qrPos = glm::vec2(image->transform()->localPosition());
    // Taken from the sprite on show and resampled from 256 to 180 pixels a side, so the page must
    // have been shown first.
    qr = UITool::ScaleTexture(UITool::CopySprie2Texture(image->sprite()), kSharedQrSize, kSharedQrSize);
  }
  return UITool::CreateShareImage(background, avatar, avatarPos, qr, qrPos);
}

// Unlike ComposeShareImage, this passes no avatar and uses a fresh QR code at its full 256 pixels.
// Only the code's position is read from the page, and an empty path means nothing is sent.
void InviteSharePanel::ShareImage2Wx(int scene) {
  engine::GameObject* go = gameObject();
  const engine::Picture background = UITool::CopySprie2Texture(engine::SpriteAtlas::Get(shareBackground));
  const engine::Picture qr = QrPicture();
  glm::vec2 qrPos(0);
  if (auto* image = page::Get<engine::Image>(go, kQrImage)) qrPos = glm::vec2(image->transform()->localPosition());
  const std::string path = UITool::GetShareImage(background, engine::Picture{}, glm::vec2(0), qr, qrPos);
  if (controller_ && !path.empty()) controller_->SendImageInvite2Wx(scene, path);
}

}  // namespace Com::Invite
