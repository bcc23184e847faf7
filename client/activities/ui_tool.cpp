/*
 * Makes, scales, combines and stores the pictures used for invitations. Pixels are held as four
 * bytes each in rows from the top, while sprite rectangles and layout positions count from the
 * lower-left corner, so the code converts between the two. Failures come back as an empty picture,
 * an empty string or a null sprite. Pictures turned into sprites stay in a table by name, from
 * which the renderer fetches them through a source installed on first use, until ReleaseSprite
 * drops them.
 */
#include "client/activities/ui_tool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "client/startup/share_tool.h"
#include "client/util/time_utils.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/qr_encoder.h"
#include "engine/storage/key_value_store.h"
#include "engine/ui/button.h"

namespace fs = std::filesystem;

namespace Com::Invite {

namespace {

// The pictures made here, by name, for the renderer's picture source.
std::map<std::string, engine::Picture>& Made() {
  static std::map<std::string, engine::Picture> pictures;
  return pictures;
}

// The source is registered once, however many sprites are made.
void InstallSource() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::SetPictureSource(UITool::kPicturePrefix, [](const std::string& name, engine::Picture& out) {
      // Sprites name their texture as prefix plus name while the table is keyed by the bare name,
      // so the prefix is cut off before the lookup. A released picture is no longer found and
      // yields false.
      auto it = Made().find(name.substr(std::char_traits<char>::length(UITool::kPicturePrefix)));
      if (it == Made().end()) return false;
      out = it->second;
      return true;
    });
  });
}

// Copies `source` onto `target` with the source's top-left pixel at (left, top), both in rows
// from the top; only the overlap is written.
void Paste(engine::Picture& target, const engine::Picture& source, int left, int top) {
  // Clips to the target. A source 50 wide at left -10 on a target 100 wide gives x0 = 0 and x1 =
  // 40, and copying starts at source column 10. Both pictures must have full buffers, as the
  // indexing below is not checked.
  const int x0 = std::max(0, left), y0 = std::max(0, top);
  const int x1 = std::min(target.width, left + source.width), y1 = std::min(target.height, top + source.height);
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; ++y) {
    // The cast to size_t comes before the multiplication, so the offset into a large picture does
    // not overflow an int.
    const uint8_t* from = &source.rgba[(static_cast<size_t>(y - top) * source.width + (x0 - left)) * 4];
    uint8_t* to = &target.rgba[(static_cast<size_t>(y) * target.width + x0) * 4];
    std::copy(from, from + static_cast<size_t>(x1 - x0) * 4, to);
  }
}

// A picture centred on (local + centre) counted from the lower-left corner, as rows from the top.
void PasteCentred(engine::Picture& target, const engine::Picture& source, glm::vec2 local) {
  if (source.width <= 0 || source.height <= 0) return;
  const int cx = static_cast<int>(local.x) + UITool::kCentreX;
  const int cy = static_cast<int>(local.y) + UITool::kCentreY;
  // The lower edge is found first and then turned into a row from the top. For a target 1000 high,
  // cy = 300 and a source 100 high, the bottom is 250 and the top row is 1000 - 250 - 100 = 650.
  const int bottom = cy - source.height / 2;
  const int left = cx - source.width / 2;
  Paste(target, source, left, target.height - bottom - source.height);
}

// The pixel loops index without bounds checks and rely on this test: positive sizes and a buffer
// of exactly width * height * 4 bytes.
bool Valid(const engine::Picture& p) {
  return p.width > 0 && p.height > 0 && p.rgba.size() == static_cast<size_t>(p.width) * p.height * 4;
}

// XDG_PICTURES_DIR from the environment or from user-dirs.dirs, else ~/Pictures.
std::string UserPicturesDir() {
  if (const char* env = std::getenv("XDG_PICTURES_DIR"); env != nullptr && *env != '\0') return env;
  const char* home = std::getenv("HOME");
  const std::string homeDir = home != nullptr ? home : "";
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const fs::path config = configHome != nullptr && *configHome != '\0' ? fs::path(configHome) : fs::path(homeDir) / ".config";
  std::ifstream dirs(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(dirs, line)) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    // The prefix test comes first, so `back()` is never called on an empty line.
    if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // With HOME set to /home/u, the value $HOME/Bilder becomes /home/u/Bilder. Values that are
    // empty or not absolute are passed over and the search goes on.
    if (value.rfind("$HOME", 0) == 0) value = homeDir + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return (fs::path(homeDir) / "Pictures").string();
}

}  // namespace

// An object that is null or has no Button is ignored, and the action is dropped.
void UITool::BindClick(engine::GameObject* object, std::function<void()> action) {
  if (object == nullptr) return;
  if (auto* button = object->GetComponent<engine::Button>()) button->onClick.AddListener(std::move(action));
}

void UITool::SetActive(engine::GameObject* object, bool on) {
  if (object != nullptr) object->SetActive(on);
}

engine::Picture UITool::GetQRCode2D(const std::string& text, int width, int height) {
  return engine::QrEncoder::Encode(text, width, height);
}

engine::Picture UITool::CopySprie2Texture(const engine::SpriteRef& sprite) {
  engine::Picture out;
  if (!sprite) return out;
  engine::Picture texture;
  if (!engine::LoadPicture(sprite->texture, texture) || !Valid(texture)) return out;
  // The rectangle counts from the texture's lower-left corner; rows here run from the top.
  const int w = static_cast<int>(sprite->rect.width), h = static_cast<int>(sprite->rect.height);
  const int left = static_cast<int>(sprite->rect.x);
  // For a texture 256 high and a rectangle 64 high at y = 0, the top row is 256 - 0 - 64 = 192.
  const int top = texture.height - static_cast<int>(sprite->rect.y) - h;
  if (w <= 0 || h <= 0) return out;
  out.width = w;
  out.height = h;
  // Zero-filled, so a part of the rectangle lying outside the texture stays transparent.
  out.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  // The negative offsets bring the rectangle's top-left corner to (0, 0), and Paste cuts off the
  // rest of the texture.
  Paste(out, texture, -left, -top);
  return out;
}

// Bilinear scaling: each output pixel blends the four source pixels around its position.
engine::Picture UITool::ScaleTexture(const engine::Picture& source, int width, int height) {
  engine::Picture out;
  if (!Valid(source) || width <= 0 || height <= 0) return out;
  out.width = width;
  out.height = height;
  out.rgba.resize(static_cast<size_t>(width) * height * 4);
  const float sx = static_cast<float>(source.width) / width, sy = static_cast<float>(source.height) / height;
  for (int y = 0; y < height; ++y) {
    // Pixel centres are matched, hence the halves. Going from 4 rows to 2, output row 0 falls at
    // 0.5 * 2 - 0.5 = 0.5, midway between source rows 0 and 1. The clamp handles the borders:
    // going from 2 to 4, row 0 would fall at -0.25.
    const float fy = std::clamp((y + 0.5f) * sy - 0.5f, 0.0f, static_cast<float>(source.height - 1));
    // On the last row y1 stays equal to y0, so nothing is read past the buffer.
    const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, source.height - 1);
    const float ty = fy - y0;
    for (int x = 0; x < width; ++x) {
      const float fx = std::clamp((x + 0.5f) * sx - 0.5f, 0.0f, static_cast<float>(source.width - 1));
      const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, source.width - 1);
      const float tx = fx - x0;
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int px, int py) { return static_cast<float>(source.rgba[(static_cast<size_t>(py) * source.width + px) * 4 + c]); };
        const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
        const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
        // The weights lie between 0 and 1, so the blend stays within 0 to 255 and fits the byte
        // after rounding.
        out.rgba[(static_cast<size_t>(y) * width + x) * 4 + c] = static_cast<uint8_t>(std::lround(top + (bottom - top) * ty));
      }
    }
  }
  return out;
}

// Only the background is required; an invalid avatar or code is left out. The code is pasted last
// and covers the avatar where they overlap. Pixels are copied with their alpha, not blended.
engine::Picture UITool::CreateShareImage(const engine::Picture& background, const engine::Picture& avatar,
                                         glm::vec2 avatarPos, const engine::Picture& qrcode, glm::vec2 qrPos) {
  engine::Picture out;
  if (!Valid(background)) return out;
  out = background;
  if (Valid(avatar)) PasteCentred(out, avatar, avatarPos);
  if (Valid(qrcode)) PasteCentred(out, qrcode, qrPos);
  return out;
}

std::string UITool::PicturesFolder() { return (fs::path(UserPicturesDir()) / "Game").string(); }

// Leaves an empty file under the returned name, which the caller must fill or remove. A taken name
// leads to the same stem with _1, _2 and so on.
std::string UITool::FreeFileName(const std::string& folder) {
  const int64_t now = TimeUtils::GetTimeStamp();
  const std::string stem = "image" + TimeUtils::GetTimestampFormat(now, "dHms");
  for (int n = 0;; ++n) {
    const std::string name = stem + (n == 0 ? "" : "_" + std::to_string(n)) + ".png";
    // Claimed with an exclusive create, so a name is never handed out twice.
    const std::string path = (fs::path(folder) / name).string();
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    // Only a name already taken is worth another try. Other errors, such as a missing folder,
    // would repeat for each name, so they end the search at once.
    if (errno != EEXIST || n > 10000) return "";
  }
}

std::string UITool::SaveTexture2Local(const engine::Picture& picture) {
  if (!Valid(picture)) return "";
  const std::string folder = PicturesFolder();
  std::error_code ec;
  // The error is not tested here: if the folder is missing, FreeFileName cannot create its file
  // and returns an empty name.
  fs::create_directories(folder, ec);
  const std::string name = FreeFileName(folder);
  if (name.empty()) {
    engine::Log::Warning("invite: no file name is free in {}", folder);
    return "";
  }
  const std::string path = (fs::path(folder) / name).string();
  if (!engine::WritePng(path, picture.width, picture.height, picture.rgba)) {
    // Removes the file that FreeFileName created, so a failed write leaves no empty or partial
    // picture behind.
    fs::remove(path, ec);
    engine::Log::Warning("invite: the picture could not be written to {}", path);
    return "";
  }
  ShareTool::ScanFile(path);
  return path;
}

std::string UITool::GetShareImage(const engine::Picture& background, const engine::Picture& avatar, glm::vec2 avatarPos,
                                  const engine::Picture& qrcode, glm::vec2 qrPos) {
  const engine::Picture picture = CreateShareImage(background, avatar, avatarPos, qrcode, qrPos);
  if (!Valid(picture)) return "";
  // A fixed name, so each share image replaces the last one, unlike SaveTexture2Local, which keeps
  // them all.
  const std::string path = (engine::KeyValueStore::DataFolder() / "share.png").string();
  return engine::WritePng(path, picture.width, picture.height, picture.rgba) ? path : "";
}

engine::SpriteRef UITool::MakeSprite(const std::string& name, const engine::Picture& picture) {
  if (!Valid(picture)) return nullptr;
  InstallSource();
  // Keeps a copy under the bare name; making another sprite with the same name replaces the
  // picture for both.
  Made()[name] = picture;
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->name = kPicturePrefix + name;
  sprite->texture = kPicturePrefix + name;
  sprite->rect = engine::Rect{0, 0, static_cast<float>(picture.width), static_cast<float>(picture.height)};
  return sprite;
}

// Takes the name given to MakeSprite, without the prefix. A name that is not in the table is
// ignored.
void UITool::ReleaseSprite(const std::string& name) { Made().erase(name); }

}  // namespace Com::Invite
