// The text box: typing reaches only the focused box, each change is told once with the new
// value, the limit counts characters (not bytes), and losing focus ends the edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_injector.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

class InputFieldTest : public uitest::UIFixture {
 protected:
  engine::InputField* Field(const std::string& name) {
    auto* rect = MakeRect(name, {660, 108});
    auto* field = rect->gameObject()->AddComponent<engine::InputField>();
    auto* label = MakeRect("Text", {620, 100}, rect->gameObject())->gameObject()->AddComponent<engine::Text>();
    field->textComponent = engine::Ref<engine::Text>(label);
    return field;
  }
};

TEST_F(InputFieldTest, TypingChangesOnlyTheFocusedBoxAndTellsEachChangeOnce) {
  engine::InputField* a = Field("a");
  engine::InputField* b = Field("b");
  std::vector<std::string> changes, ends;
  a->onValueChanged.AddListener([&](const std::string& v) { changes.push_back(v); });
  a->onEndEdit.AddListener([&](const std::string& v) { ends.push_back(v); });
  a->characterLimit = 3;

  a->Type("x");
  EXPECT_TRUE(changes.empty()) << "an unfocused box takes no typing";
  engine::PointerEventData tap;
  a->OnPointerClick(tap);
  ASSERT_TRUE(a->isFocused());
  a->Type("你好");
  a->Type("吗呀");  // past the limit of three characters
  a->Backspace();
  a->SetText("你好");  // the same value again is no change
  EXPECT_EQ(changes, (std::vector<std::string>{"你好", "你好吗", "你好"}));
  EXPECT_EQ(a->textComponent->text(), "你好");

  b->ActivateInputField();  // focus moves: the first box's edit ends
  EXPECT_EQ(ends, (std::vector<std::string>{"你好"}));
  EXPECT_EQ(engine::InputField::Focused(), b);
  a->Type("!");
  EXPECT_EQ(a->text(), "你好");
  b->gameObject()->SetActive(false);
  EXPECT_EQ(engine::InputField::Focused(), nullptr) << "a hidden box loses focus";
}

// What the keyboard types reaches the focused box in the next frame; Return ends the edit.
TEST_F(InputFieldTest, TheKeyboardTypesIntoTheFocusedBox) {
  engine::InputField* field = Field("chat");
  std::vector<std::string> ends;
  field->onEndEdit.AddListener([&](const std::string& v) { ends.push_back(v); });
  engine::InputInjector::TypeText("早");
  Step();
  EXPECT_EQ(field->text(), "") << "not focused yet";
  field->ActivateInputField();
  engine::InputInjector::TypeText("上");
  engine::InputInjector::TypeText("好");
  Step();
  EXPECT_EQ(field->text(), "上好");
  engine::InputInjector::KeyDown(engine::KeyCode::Backspace);
  Step();
  engine::InputInjector::KeyUp(engine::KeyCode::Backspace);
  engine::InputInjector::KeyDown(engine::KeyCode::Return);
  Step();
  EXPECT_EQ(field->text(), "上");
  EXPECT_EQ(ends, (std::vector<std::string>{"上"}));
  EXPECT_FALSE(field->isFocused());
}

}  // namespace
