/*
 * Turns one message into a list row. The message's type gives a name, the name serves as the reuse
 * identifier, and ObtainMessageView uses it to fetch or create a cell.
 */
#include "client/activities/message_data.h"

#include "client/activities/message_view.h"
#include "engine/ui/table_view.h"

const char* MessageTypeName(MessageType type) {
  switch (type) {
    case MessageType::MineChatText: return "MineChatText";
    case MessageType::OtherChatText: return "OtherChatText";
    case MessageType::MineChatImage: return "MineChatImage";
    case MessageType::OtherChatImage: return "OtherChatImage";
    case MessageType::MineChatRedPacket: return "MineChatRedPacket";
    case MessageType::OtherChatRedPacket: return "OtherChatRedPacket";
  }
  // Reached only by a value outside the enumeration, such as one cast from an integer.
  return "MineChatText";
}

// ReuseIdentifier is declared before `source` and so is initialised first, which lets it read `s`
// before the move empties it. Swapping the two declarations would break that.
MessageData::MessageData(std::shared_ptr<MessageDataSource> s)
    : ReuseIdentifier(s ? s->GetReuseIdentifier() : MessageTypeName(MessageType::MineChatText)), source(std::move(s)) {}

engine::TableViewCell* MessageData::ObtainMessageView(engine::TableView& tableView, int row) const {
  auto* view = dynamic_cast<MessageView*>(tableView.DequeueReusableCell(ReuseIdentifier));
  if (view == nullptr) view = MessageView::Create(ReuseIdentifier, tableView);
  if (view == nullptr) return nullptr;
  // A reused cell still carries its former row, so index and data are replaced before Display
  // runs.
  view->index = row;
  view->data = *this;
  view->Display();
  return view;
}
