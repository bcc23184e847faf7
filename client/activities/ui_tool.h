// UITool: the invitation pages' small helpers: click binding and toggling that tolerate a
// missing object, QR codes, and the share picture: copying a sprite's pixels, resampling,
// pasting the avatar and the QR code onto the share background, and saving the result.
#pragma once

#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/render/picture.h"
#include "engine/ui/sprite.h"

namespace engine {
class GameObject;
class Image;
}  // namespace engine

namespace Com::Invite {

class UITool {
 public:
  // The centre of an image at local (0, 0) lands on this pixel of the share background.
  static constexpr int kCentreX = 540;
  static constexpr int kCentreY = 960;
  // Names of the pictures this module makes, for images to show them ("invite:<name>").
  static constexpr const char* kPicturePrefix = "invite:";

  static void BindClick(engine::GameObject* object, std::function<void()> action);
  static void SetActive(engine::GameObject* object, bool on);

  static engine::Picture GetQRCode2D(const std::string& text, int width, int height);
  // The sprite's own pixels (its rectangle of its texture); empty when they cannot be read.
  static engine::Picture CopySprie2Texture(const engine::SpriteRef& sprite);
  // Bilinear resampling; an empty picture stays empty.
  static engine::Picture ScaleTexture(const engine::Picture& source, int width, int height);
  // A copy of the background with the avatar and then the QR code pasted, each centred on
  // (local x + 540, local y + 960) counted from the background's lower-left corner; whatever
  // would fall outside the background is left out.
  static engine::Picture CreateShareImage(const engine::Picture& background, const engine::Picture& avatar,
                                          glm::vec2 avatarPos, const engine::Picture& qrcode, glm::vec2 qrPos);
  // Writes a PNG into the pictures folder and tells the media scanner; the path, or the empty
  // text when nothing could be written.
  static std::string SaveTexture2Local(const engine::Picture& picture);
  // The composed picture written as "share.png" in the app's data folder; its path or empty.
  static std::string GetShareImage(const engine::Picture& background, const engine::Picture& avatar,
                                   glm::vec2 avatarPos, const engine::Picture& qrcode, glm::vec2 qrPos);

  // The folder saved pictures go to: "Game" inside the user's pictures folder (XDG).
  static std::string PicturesFolder();
  // "image{day}{hour}{minute}{second}.png" of the moment, made unique in the folder: those
  // numbers have no leading zeros, so two moments can spell one name, and two saves can fall
  // in one second.
  static std::string FreeFileName(const std::string& folder);

  // A picture as a sprite images can show, under a name of this module (replacing one of the
  // same name).
  static engine::SpriteRef MakeSprite(const std::string& name, const engine::Picture& picture);
  // Forgets a picture made by MakeSprite (sprites already drawn keep their texture).
  static void ReleaseSprite(const std::string& name);
};

}  // namespace Com::Invite
