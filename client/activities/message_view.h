// MessageView: the cells of the chat list, one kind per MessageType, each named like it (its
// reuse identifier). Display() finds the parts a cell shows ("HeaderImg", "UserName", and
// "Image" for pictures and red packets); what a message looks like inside them is not drawn
// in this client, whose list has no rows.
#pragma once

#include <optional>
#include <string>

#include "client/activities/message_data.h"
#include "engine/core/object.h"
#include "engine/ui/table_view.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class MessageView : public engine::Behaviour<MessageView, engine::TableViewCell> {
 public:
  std::optional<MessageData> data;
  engine::Ref<engine::Image> headerImg;
  engine::Ref<engine::Text> userName;
  engine::Ref<engine::Image> image;

  // A new cell of the kind named by `identifier` under the table's content; null for an unknown kind.
  static MessageView* Create(const std::string& identifier, engine::TableView& tableView);

  virtual void Display();
  void OnCloned(const engine::CloneMap& map) override;

 protected:
  virtual bool HasImage() const { return false; }
};

#define LUNAVEO_MESSAGE_VIEW(Name, WithImage)                              \
  class Name : public engine::Behaviour<Name, MessageView> {               \
   public:                                                                 \
    Name() { reuseIdentifier = #Name; }                                    \
                                                                           \
   protected:                                                              \
    bool HasImage() const override { return WithImage; }                   \
  };

LUNAVEO_MESSAGE_VIEW(MineChatText, false)
LUNAVEO_MESSAGE_VIEW(OtherChatText, false)
LUNAVEO_MESSAGE_VIEW(MineChatImage, true)
LUNAVEO_MESSAGE_VIEW(OtherChatImage, true)
LUNAVEO_MESSAGE_VIEW(MineChatRedPacket, true)
LUNAVEO_MESSAGE_VIEW(OtherChatRedPacket, true)

#undef LUNAVEO_MESSAGE_VIEW
