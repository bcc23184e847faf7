// ChatPanel: the chat group's screen. A message list (empty in this client), an input box whose
// text the native part draws as a picture, and an emoji panel that opens below the list. The
// box grows with its picture; the list's lower edge rises over the emoji panel while it shows.
#pragma once

#include <string>
#include <vector>

#include "client/activities/message_data.h"
#include "client/ui/ui_base.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
class Image;
class InputField;
class RectTransform;
class TableView;
}  // namespace engine

class ChatPanel : public engine::Behaviour<ChatPanel, UIBase> {
 public:
  static constexpr int kFontSize = 54;
  static constexpr float kFieldWidth = 660;
  static constexpr float kMinFieldHeight = 108;
  static constexpr float kPicturePadding = 36;  // above and below the picture, together
  static constexpr float kBarWidth = 1080;
  static constexpr float kBarPadding = 74;       // the bar around the box
  static constexpr float kTopOffset = -134;      // the message area under the title bar
  // Texture names of the input's pictures: "chatinput:<screen>".
  static constexpr const char* kTexturePrefix = "chatinput:";

  engine::Ref<engine::RectTransform> self;
  engine::Ref<engine::InputField> field;
  engine::Ref<engine::Image> imageholder;
  engine::Ref<engine::RectTransform> contentPanel;
  engine::Ref<engine::RectTransform> emojiPanel;
  engine::Ref<engine::TableView> tableView;
  std::vector<MessageData> messages;
  bool emojiShowing = false;

  void Start() override;
  void OnDestroy() override;
  void OnCloned(const engine::CloneMap& map) override;

  void OnEmojiClicked();
  void AdaptLayout();
  // The input's text changed: draw it as a picture and size the box to it.
  void OnInputChanged(const std::string& text);
  // The name of the picture now shown, empty for none.
  const std::string& pictureName() const { return texture_; }
  // How many input pictures are alive, over every chat screen.
  static size_t LivePictures();

 private:
  void DestroyPicture();
  std::string name_;     // this screen's texture name, made on its first picture
  std::string texture_;  // the name while a picture shows
};
