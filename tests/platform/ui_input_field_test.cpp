/*
 * Checks how an input field passes its value to a Text and to listeners, that a UI component gives
 * its object a RectTransform, and how UTF-8 is decoded and encoded again. The two component tests
 * start an Engine before they create objects; the UTF-8 test needs none.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/ui.h"
#include "platform/ui/utf8.h"

namespace engine {
namespace {

TEST(InputField, ShowsItsValueInItsTextElementAndCutsAtTheLimitByCharacters) {
    Engine engine;
    auto object = GameObject::Create("Field");
    auto field = object->AddComponent<InputField>();
    auto label = GameObject::Create("Text", &object->transform())->AddComponent<Text>();
    field->SetTextComponent(label);

    std::vector<std::string> changes;
    field->onValueChanged.AddListener([&](const std::string& value) { changes.push_back(value); });
    field->SetText("12");
    EXPECT_EQ(label->text(), "12");

    field->SetCharacterLimit(3);
    // Four characters in twelve bytes: a limit of 3 counted in bytes would keep only the first.
    // Listeners get the value after the cut.
    field->SetText("金币数量");
    EXPECT_EQ(field->text(), "金币数");
    EXPECT_EQ(label->text(), "金币数");
    field->SetText("金币数");  // unchanged: no event
    EXPECT_EQ(changes, (std::vector<std::string>{"12", "金币数"}));

    EXPECT_THROW(field->SetCharacterLimit(-1), std::invalid_argument);
    EXPECT_EQ(field->characterLimit(), 3);
}

TEST(InputField, UiElementsGetARectTransform) {
    Engine engine;
    auto object = GameObject::Create("Plain");
    // Set before the Text is added, to show that the position survives the object getting its
    // RectTransform.
    object->transform().SetLocalPosition({3, 4, 0});
    object->AddComponent<Text>();
    auto* rect = dynamic_cast<RectTransform*>(&object->transform());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->localPosition(), Vector3(3, 4, 0));
}

TEST(Utf8, MalformedBytesDecodeOneByOneAsReplacement) {
    struct Case {
        std::string text;
        std::u32string codes;
    };
    // The \xFF string is split before b because a hex escape takes in every hex digit after it,
    // and b is one.
    const Case cases[] = {
        {"a\xC3\xA9", U"a\u00E9"},
        {"\xE4\xB8", U"\uFFFD\uFFFD"},  // cut short
        {"\xC0\xAF", U"\uFFFD"},        // overlong
        {"\xED\xA0\x80", U"\uFFFD"},    // surrogate
        {"\xFF"
         "b",
         U"\uFFFDb"},  // invalid lead
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
    };
    for (const Case& c : cases) {
        std::u32string decoded;
        // Next itself moves at forward: in the first case it goes 0, 1, 3 and yields two codes.
        for (std::size_t at = 0; at < c.text.size();) {
            decoded += utf8::Next(c.text, at);
        }
        EXPECT_EQ(decoded, c.codes) << c.text;
        std::string encoded;
        for (char32_t code : decoded) {
            utf8::Append(encoded, code);
        }
        EXPECT_EQ(utf8::Length(encoded), decoded.size());
    }
}

}  // namespace
}  // namespace engine
