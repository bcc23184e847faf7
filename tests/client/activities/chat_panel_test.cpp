// The chat screen from its layout: the input box sized to the picture the native part draws of
// its text, a box that stays at its least height without a picture, and the emoji panel that
// lifts the message area and gives its place back.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "client/activities/chat_panel.h"
#include "client/activities/message_view.h"
#include "client/activities/rank_chat_layouts.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/platform/edit_text_util.h"
#include "engine/platform/native_bridge.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/table_view.h"
#include "engine/ui/text.h"
#include "tests/client/ui/client_ui_fixture.h"

namespace {

using engine::EditTextUtil;

// Builds the layouts and puts the chat panel on screen before each test. The helpers reach the
// input box and the bar around it through the panel's own field, so a test measures the same
// objects the panel resizes.
class ChatPanelTest : public clientuitest::ClientUIFixture {
 protected:
  void SetUp() override {
    ClientUIFixture::SetUp();
    RankChatLayouts::Build(root, manager);
    chat = dynamic_cast<ChatPanel*>(manager->GetPanel("chatPanel"));
    // A fatal failure here keeps the test body from running, so the tests use these members
    // without checking them again.
    ASSERT_TRUE(chat && chat->field && chat->imageholder && chat->contentPanel && chat->emojiPanel && chat->self);
    manager->ShowPanel(chat, false, {}, SingleMode::SingleTop);
    Step();
  }
  void TearDown() override {
    EditTextUtil::Register();  // the real call again, after any stand-in
    ClientUIFixture::TearDown();
  }
  // Replaces the native call with one that answers `answer` for any text.
  static void NativeAnswers(std::function<engine::NativeValue()> answer) {
    engine::NativeBridge::HasClass(EditTextUtil::kClass);  // the native part is in place first
    engine::NativeBridge::DefineClass(EditTextUtil::kClass)
        .Method("getStringPicture", [answer](const engine::NativeArgs&) { return answer(); });
  }
  engine::RectTransform* Box() const { return chat->field->GetComponent<engine::RectTransform>(); }
  engine::RectTransform* Bar() const {
    return chat->field->transform()->parent()->gameObject()->GetComponent<engine::RectTransform>();
  }

  ChatPanel* chat = nullptr;
};

TEST_F(ChatPanelTest, TheInputBoxFollowsThePictureOfItsText) {
  // A small picture from another font size, to stand for a short one.
  engine::TextPictureStyle small;
  small.size = 20;
  const std::string smallPng = EditTextUtil::GetStringPicture("a", small).value_or("");
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> stand_in;  // a native answer instead of the real call
    bool picture;
    int lines;  // of the real picture, 0 for a stand-in
  };
  // The order matters: the bytes that are no picture come right after the tallest text, so that
  // case also proves the old picture is dropped and the box shrinks back.
  const Case cases[] = {
      {"empty", "", std::nullopt, false, 0},
      {"short picture", "a", smallPng, true, 0},
      {"one line", "你好", std::nullopt, true, 1},
      {"tall", "一\n二\n三\n四", std::nullopt, true, 4},
      {"bytes that are no picture", "坏", std::string("not a png"), false, 0},
      {"empty again", "", std::nullopt, false, 0},
  };
  ASSERT_FALSE(smallPng.empty());
  // Read before any text is set, as the reference for every case below.
  const glm::vec2 boxAt = Box()->anchoredPosition();
  const glm::vec2 barAt = Bar()->anchoredPosition();
  EXPECT_FLOAT_EQ(chat->field->textComponent->color().a, 0) << "the picture shows the text, not the box";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stand_in) {
      const std::string bytes = *c.stand_in;
      NativeAnswers([bytes] { return engine::NativeValue(bytes); });
    } else {
      EditTextUtil::Register();
    }
    // The added space makes the second call a change even when the field already holds the case's
    // text, as it may for the first, empty case.
    chat->field->SetText(c.text + " ");  // a change is what redraws
    chat->field->SetText(c.text);
    float expected = ChatPanel::kMinFieldHeight;
    if (c.picture) {
      ASSERT_TRUE(chat->imageholder->sprite());
      const glm::vec2 size = chat->imageholder->sprite()->size();
      EXPECT_EQ(chat->imageholder->GetComponent<engine::RectTransform>()->rect().size(), size) << "native size";
      // The picture's height plus padding counts only once it exceeds the least height; below that
      // the box stays as it is.
      expected = std::max(expected, size.y + ChatPanel::kPicturePadding);
      // The least height is 108, so four lines with padding must pass 216: proof that the line
      // breaks reach the drawing.
      if (c.lines > 1) {
        EXPECT_GT(size.y + ChatPanel::kPicturePadding, 2 * ChatPanel::kMinFieldHeight);
      }
      // Makes sure the small picture really tests the lower bound; a taller one would pass without
      // touching it.
      if (c.lines == 0) {
        EXPECT_LT(size.y + ChatPanel::kPicturePadding, ChatPanel::kMinFieldHeight) << "the box keeps its least height";
      }
      // Two texts were set in this case, so a count of one also shows that the picture for the
      // text with the space was released.
      EXPECT_EQ(ChatPanel::LivePictures(), 1u) << "the previous picture is gone";
    } else {
      EXPECT_FALSE(chat->imageholder->sprite());
      EXPECT_EQ(ChatPanel::LivePictures(), 0u);
    }
    // Only the heights follow the text; both widths are fixed, and the bar stays 74 higher than
    // the box.
    EXPECT_EQ(Box()->rect().size(), glm::vec2(660, expected));
    EXPECT_EQ(Bar()->rect().size(), glm::vec2(1080, expected + 74));
    EXPECT_EQ(Box()->anchoredPosition(), boxAt) << "the box grows about its pivot";
    EXPECT_EQ(Bar()->anchoredPosition(), barAt);
  }
  // The last case is empty, so this is the least height plus the bar's margin: 108 + 74.
  EXPECT_EQ(Bar()->rect().height, 182) << "an empty box makes a 182-high bar";
}

TEST_F(ChatPanelTest, TheEmojiPanelLiftsTheMessageAreaAndTogglingTwiceRestoresIt) {
  chat->AdaptLayout();
  const glm::vec2 lower = chat->contentPanel->offsetMin();
  // With the emoji panel closed the message area reaches the bottom of its parent, and 134 units
  // stay free at the top.
  EXPECT_EQ(lower, glm::vec2(0));
  EXPECT_EQ(chat->contentPanel->offsetMax(), glm::vec2(0, -134));
  auto* emojiButton = chat->transform()->Find("bar/btn_emoji")->gameObject()->GetComponent<engine::Button>();
  ASSERT_NE(emojiButton, nullptr);
  emojiButton->onClick.Invoke();
  EXPECT_TRUE(chat->emojiShowing);
  EXPECT_TRUE(chat->emojiPanel->gameObject()->activeSelf());
  // Only the lower edge moves up, by the emoji panel's height; the upper edge is compared again
  // after closing.
  EXPECT_EQ(chat->contentPanel->offsetMin(), glm::vec2(0, chat->emojiPanel->rect().height));
  // A height of zero would let the check above pass with nothing lifted.
  EXPECT_GT(chat->emojiPanel->rect().height, 0);
  // The second toggle calls the handler directly, whereas the first went through the button and so
  // also proved its wiring.
  chat->OnEmojiClicked();
  EXPECT_FALSE(chat->emojiShowing);
  EXPECT_FALSE(chat->emojiPanel->gameObject()->activeSelf());
  EXPECT_EQ(chat->contentPanel->offsetMin(), lower);
  EXPECT_EQ(chat->contentPanel->offsetMax(), glm::vec2(0, -134));
}

TEST_F(ChatPanelTest, TheMessageListIsEmptyAndItsCellsAreNamedByKind) {
  ASSERT_TRUE(chat->tableView);
  EXPECT_TRUE(chat->tableView->visibleCells().empty());
  // One kind each for text, image and red packet, covering both sides of the conversation.
  for (MessageType type : {MessageType::MineChatText, MessageType::OtherChatImage, MessageType::OtherChatRedPacket}) {
    auto source = std::make_shared<MessageDataSource>();
    source->messageType = type;
    MessageData data(source);
    EXPECT_EQ(data.ReuseIdentifier, MessageTypeName(type));
    EXPECT_EQ(data.SizeForMessageData(), 0);
    // The cast fails for a null result as well as for a cell of another class, so the assertion
    // below covers both.
    auto* cell = dynamic_cast<MessageView*>(data.ObtainMessageView(*chat->tableView.Get(), 0));
    ASSERT_NE(cell, nullptr);
    // The cell carries the same identifier as its data, which is what lets a table view reuse
    // cells by kind.
    EXPECT_EQ(cell->reuseIdentifier, MessageTypeName(type));
    EXPECT_TRUE(cell->headerImg && cell->userName);
    EXPECT_EQ(static_cast<bool>(cell->image), type != MessageType::MineChatText) << "pictures and packets have an image";
  }
}

}  // namespace
