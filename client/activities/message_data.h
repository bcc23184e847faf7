// The chat group's messages: the kinds a message can be (which is also its cell kind), one
// message as received, and one row of the message list.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/sprite.h"

namespace engine {
class TableView;
class TableViewCell;
}  // namespace engine

enum class MessageType {
  MineChatText = 0,
  OtherChatText = 1,
  MineChatImage = 2,
  OtherChatImage = 3,
  MineChatRedPacket = 4,
  OtherChatRedPacket = 5,
};

// The type's name, which is also the reuse identifier of its cells ("MineChatText").
const char* MessageTypeName(MessageType type);

class MessageDataSource {
 public:
  int type = 0;
  std::string message;
  std::string emoji;
  std::string id;
  std::string header;  // the sender's avatar
  MessageType messageType = MessageType::MineChatText;

  bool IsSelf() const { return true; }
  std::string GetReuseIdentifier() const { return MessageTypeName(messageType); }
};

class MessageData {
 public:
  explicit MessageData(std::shared_ptr<MessageDataSource> source);

  std::string ReuseIdentifier;
  std::shared_ptr<MessageDataSource> source;
  engine::SpriteRef sprite;

  float SizeForMessageData() const { return 0; }
  // A parked cell of this row's kind, or a new one, showing this row.
  engine::TableViewCell* ObtainMessageView(engine::TableView& tableView, int row) const;
};
