/*
 * Draws the chat input as a picture supplied by native code and fits the layout around it. A text
 * change goes to OnInputChanged, which frees the old picture, requests and decodes a new one,
 * stores it in a map shared by the screens and points a sprite at it by name; the renderer gets
 * the pixels through the source registered in Pictures. Start has to connect the field and the
 * table callbacks first. AdaptLayout handles the message area separately, when the emoji panel is
 * toggled.
 */
#include "client/activities/chat_panel.h"

#include <algorithm>
#include <map>
#include <memory>

#include "client/activities/button_wiring.h"
#include "client/ui/ui_utils.h"
#include "engine/core/object_ops.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/http/image_decoder.h"
#include "engine/platform/edit_text_util.h"
#include "engine/platform/native_bridge.h"
#include "engine/render/picture.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/table_view.h"
#include "engine/ui/text.h"

namespace {

// The decoded pictures by texture name, so the renderer can draw them. Each screen draws its
// input under one name of its own: a new picture replaces the old under it, and the renderer is
// told to let go of the old one.
std::map<std::string, std::shared_ptr<engine::DecodedImage>>& Pictures() {
  static std::map<std::string, std::shared_ptr<engine::DecodedImage>> pictures;
  // The static initializer registers the source once, on the first call to Pictures, so it is in
  // place before a picture can be stored.
  static const bool registered = [] {
    engine::SetPictureSource(
        ChatPanel::kTexturePrefix,
        [](const std::string& name, engine::Picture& out) {
          auto it = Pictures().find(name);
          // An unknown name, such as one already released, is answered with false and leaves out
          // untouched.
          if (it == Pictures().end() || !it->second) return false;
          out.width = it->second->width;
          out.height = it->second->height;
          out.rgba = it->second->rgba;
          return true;
        },
        /*transient=*/true);
    return true;
  }();
  (void)registered;
  return pictures;
}

// The native part's picture of the text, or nothing.
std::optional<std::string> TextPicture(const std::string& text) {
  try {
    engine::NativeValue bytes = engine::NativeBridge::CallStatic(
        engine::EditTextUtil::kClass, "getStringPicture",
        {text, "", ChatPanel::kFontSize, 0, 0, 0, 255, static_cast<int>(ChatPanel::kFieldWidth)});
    // A null answer and a bridge error both come back as nullopt, so the caller has one case for
    // no picture.
    if (bytes.IsNull()) return std::nullopt;
    return bytes.AsString();
  } catch (const engine::NativeBridgeError& e) {
    engine::Log::Warning("chat: no picture of the input: {}", e.what());
    return std::nullopt;
  }
}

}  // namespace

size_t ChatPanel::LivePictures() { return Pictures().size(); }

void ChatPanel::OnCloned(const engine::CloneMap& map) {
  UIBase::OnCloned(map);
  map.Remap(self);
  map.Remap(field);
  map.Remap(imageholder);
  map.Remap(contentPanel);
  map.Remap(emojiPanel);
  map.Remap(tableView);
  // Both names belong to the screen this was cloned from. Keeping texture_ would let the clone
  // release the other's picture, and keeping name_ would have two screens draw under one name.
  texture_.clear();
  name_.clear();
}

void ChatPanel::Start() {
  activities::WireButton(this, "bar/btn_emoji", &ChatPanel::OnEmojiClicked);
  if (field) {
    // The picture shows the text; the box's own letters stay invisible under it.
    if (engine::Text* letters = field->textComponent.Get()) {
      glm::vec4 color = letters->color();
      color.a = 0;
      letters->SetColor(color);
    }
    engine::Ref<ChatPanel> ref(this);
    field->onValueChanged.AddListener([ref](const std::string& text) {
      if (ref) ref->OnInputChanged(text);
    });
    field->onEndEdit.AddListener([](const std::string&) {});
  }
  if (imageholder) imageholder->gameObject()->SetActive(true);
  if (tableView) {
    engine::Ref<ChatPanel> ref(this);
    // The table may ask after the panel is gone, so each callback checks its Ref; a row past the
    // end yields size 0 or no cell instead of reading beyond messages.
    tableView->numberOfCells = [ref](engine::TableView&) { return ref ? static_cast<int>(ref->messages.size()) : 0; };
    tableView->cellSize = [ref](engine::TableView&, int row) {
      return ref && row < static_cast<int>(ref->messages.size()) ? ref->messages[static_cast<size_t>(row)].SizeForMessageData() : 0.0f;
    };
    tableView->cellAtIndex = [ref](engine::TableView& table, int row) -> engine::TableViewCell* {
      if (!ref || row >= static_cast<int>(ref->messages.size())) return nullptr;
      return ref->messages[static_cast<size_t>(row)].ObtainMessageView(table, row);
    };
    // The reload comes last because it needs the three callbacks above.
    tableView->ReloadData();
  }
}

void ChatPanel::OnDestroy() {
  DestroyPicture();
  UIBase::OnDestroy();
}

void ChatPanel::DestroyPicture() {
  // Empty means no picture is held, so a repeated call does nothing; name_ stays, and the next
  // picture reuses it.
  if (texture_.empty()) return;
  Pictures().erase(texture_);
  engine::ReleasePicture(texture_);
  texture_.clear();
}

void ChatPanel::OnInputChanged(const std::string& text) {
  // Must run first: the new picture goes under the same name, so releasing later would drop the
  // new one.
  DestroyPicture();
  float h = kMinFieldHeight;
  std::shared_ptr<engine::DecodedImage> picture;
  if (auto bytes = TextPicture(text)) picture = engine::DecodeImage(*bytes);
  if (picture && picture->Valid()) {
    if (name_.empty()) {
      static uint64_t screens = 0;
      // The counter is shared by all screens and raised before use, so the first name is
      // "chatinput:1".
      name_ = kTexturePrefix + std::to_string(++screens);
    }
    texture_ = name_;
    Pictures()[texture_] = picture;
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = texture_;
    sprite->texture = texture_;
    sprite->rect = engine::Rect{0, 0, static_cast<float>(picture->width), static_cast<float>(picture->height)};
    sprite->pivot = glm::vec2(0.5f);
    if (imageholder) {
      imageholder->SetSprite(sprite);
      imageholder->SetNativeSize();
    }
    h = static_cast<float>(picture->height) + kPicturePadding;
  } else if (imageholder) {
    // Bytes that do not decode count as no picture.
    imageholder->SetSprite(engine::SpriteRef());
  }
  // A picture 60 high gives 60 + 36 = 96, raised to the minimum of 108, and a bar of 108 + 74 =
  // 182; one 120 high gives 156 and 230.
  const float height = std::max(kMinFieldHeight, h);
  engine::RectTransform* box = field ? field->GetComponent<engine::RectTransform>() : nullptr;
  if (box == nullptr) return;
  UIUtils::SetRectTransformSize(box, kFieldWidth, height);
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(box);
  engine::Transform* parent = box->transform()->parent();
  auto* bar = parent ? parent->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
  if (bar == nullptr) return;
  UIUtils::SetRectTransformSize(bar, kBarWidth, height + kBarPadding);
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(bar);
}

void ChatPanel::OnEmojiClicked() {
  emojiShowing = !emojiShowing;
  AdaptLayout();
}

void ChatPanel::AdaptLayout() {
  if (emojiPanel) emojiPanel->gameObject()->SetActive(emojiShowing);
  if (contentPanel) {
    // The lower edge is lifted by the emoji panel's height: a panel 500 high gives 500, and a
    // hidden one gives 0.
    const float lift = emojiShowing && emojiPanel ? emojiPanel->rect().height : 0;
    contentPanel->SetOffsetMin({0, lift});
    contentPanel->SetOffsetMax({0, kTopOffset});
  }
  if (self) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(self.Get());
}
