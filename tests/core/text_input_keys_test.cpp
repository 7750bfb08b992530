#include "text_input/key_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvix::text_input {
namespace {

KeyPress press(EditKey key, std::string_view mods = "", std::string text = "") {
    KeyPress p;
    p.key = key;
    p.mods.ctrl = mods.find("ctrl") != std::string_view::npos;
    p.mods.shift = mods.find("shift") != std::string_view::npos;
    p.mods.alt = mods.find("alt") != std::string_view::npos;
    p.mods.meta = mods.find("meta") != std::string_view::npos;
    p.text = std::move(text);
    return p;
}

struct Row {
    const char* what;
    KeyPress press;
    bool multi_line;
    EditCommand command;
    bool extend = false;
};

TEST(TextInputKeys, TableFromKeyAndModifiersToCommand) {
    using C = EditCommand;
    using K = EditKey;
    const std::vector<Row> rows = {
        {"typed letter", press(K::Other, "", "a"), false, C::InsertText},
        {"typed with shift", press(K::A, "shift", "A"), false, C::InsertText},
        {"typed with alt", press(K::X, "alt", "x"), false, C::InsertText},
        {"altgr arrives as ctrl+alt with text", press(K::Other, "ctrl+alt", "@"), false, C::InsertText},
        {"ctrl+letter is no text", press(K::Other, "ctrl", "b"), false, C::Unhandled},
        {"the platform key types nothing", press(K::A, "meta", "a"), false, C::Unhandled},
        {"ctrl+x", press(K::X, "ctrl"), false, C::Cut},
        {"ctrl+c", press(K::C, "ctrl"), false, C::Copy},
        {"ctrl+a", press(K::A, "ctrl"), false, C::SelectAll},
        {"ctrl+v", press(K::V, "ctrl"), false, C::Paste},
        {"ctrl+shift+v pastes too", press(K::V, "ctrl+shift"), false, C::Paste},
        {"v without ctrl and text", press(K::V), false, C::Unhandled},
        {"up in one line goes on", press(K::Up), false, C::Unhandled},
        {"down in one line goes on", press(K::Down, "shift"), false, C::Unhandled},
        {"up in many lines", press(K::Up), true, C::LineUp},
        {"shift+down in many lines", press(K::Down, "shift"), true, C::LineDown, true},
        {"home", press(K::Home), false, C::LineStart},
        {"shift+end", press(K::End, "shift"), false, C::LineEnd, true},
        {"left", press(K::Left), false, C::CharLeft},
        {"shift+right", press(K::Right, "shift"), false, C::CharRight, true},
        {"ctrl+left", press(K::Left, "ctrl"), false, C::WordLeft},
        {"ctrl+shift+right", press(K::Right, "ctrl+shift"), false, C::WordRight, true},
        {"tab", press(K::Tab), false, C::Tab},
        {"shift+tab", press(K::Tab, "shift"), true, C::Tab},
        {"ctrl+tab goes on", press(K::Tab, "ctrl"), false, C::Unhandled},
        {"enter in one line", press(K::Enter), false, C::Submit},
        {"enter in many lines", press(K::Enter), true, C::InsertNewline},
        {"shift+enter in many lines", press(K::Enter, "shift"), true, C::InsertNewline},
        {"ctrl+enter in many lines", press(K::Enter, "ctrl"), true, C::Submit},
        {"escape", press(K::Escape), false, C::Cancel},
        {"delete", press(K::Delete), false, C::DeleteForward},
        {"ctrl+delete", press(K::Delete, "ctrl"), false, C::DeleteWordForward},
        {"backspace", press(K::Backspace), false, C::DeleteBackward},
        {"ctrl+backspace", press(K::Backspace, "ctrl"), true, C::DeleteWordBackward},
        {"a function key goes on", press(K::Other), false, C::Unhandled},
    };
    for (const Row& r : rows) {
        const KeyCommand got = key_command(r.press, r.multi_line);
        EXPECT_EQ(got.command, r.command) << r.what;
        EXPECT_EQ(got.extend, r.extend) << r.what;
        if (r.command == C::InsertText) {
            EXPECT_EQ(got.text, r.press.text) << r.what;
        }
    }
}

}  // namespace
}  // namespace korvix::text_input
