#include "text_input/key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"

#ifdef _WIN32
#include <windows.h>
#endif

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
        const KeyCommand got = key_command(r.press, r.multi_line, AltGrStyle::OwnModifier);
        EXPECT_EQ(got.command, r.command) << r.what;
        EXPECT_EQ(got.extend, r.extend) << r.what;
        if (r.command == C::InsertText) {
            EXPECT_EQ(got.text, r.press.text) << r.what;
        }
    }
}

// Ctrl+Alt keys as Qt delivers them on Windows, where AltGr is Ctrl+Alt: the layout's character
// as the text where it has one (WM_CHAR), else the key's unmodified character exactly as
// MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR) gives it (upper-case A to Z for the letter keys). Only the
// layout's characters type; the rest are Ctrl keys, as on Linux, where Ctrl+Alt never types.
TEST(TextInputKeys, CtrlAltTypesOnlyWhatTheLayoutProduced) {
    using C = EditCommand;
    using K = EditKey;
    struct CtrlAltRow {
        const char* what;
        const char* layout;  // "US" rows are checked against the platform's answer too
        K key;
        std::string mods;
        std::string text;
        uint32_t vk;
        std::optional<char32_t> unmodified;
        C windows;  // where AltGr is Ctrl+Alt
        C linux_command = C::Unhandled;
    };
    constexpr uint32_t kOem2 = 0xBF, kOem4 = 0xDB, kOem7 = 0xDE, kOemPlus = 0xBB;
    const std::vector<CtrlAltRow> rows = {
        // AltGr: the layout's character, which a folder path may need.
        {"AltGr+Q", "German", K::Other, "ctrl+alt", "@", 'Q', U'Q', C::InsertText},
        {"AltGr+sharp s", "German", K::Other, "ctrl+alt", "\\", kOem4, U'\u00df', C::InsertText},
        {"AltGr+7", "German", K::Other, "ctrl+alt", "{", '7', U'7', C::InsertText},
        {"AltGr+0", "German", K::Other, "ctrl+alt", "}", '0', U'0', C::InsertText},
        {"AltGr++", "German", K::Other, "ctrl+alt", "~", kOemPlus, U'+', C::InsertText},
        // On the keys of the field's own Ctrl commands the character wins.
        {"AltGr+A", "Polish", K::A, "ctrl+alt", "\xc4\x85", 'A', U'A', C::InsertText, C::SelectAll},
        {"AltGr+C", "Polish", K::C, "ctrl+alt", "\xc4\x87", 'C', U'C', C::InsertText, C::Copy},
        {"AltGr+Shift+C", "Polish", K::C, "ctrl+alt+shift", "\xc4\x86", 'C', U'C', C::InsertText, C::Copy},
        {"AltGr+X", "Polish", K::X, "ctrl+alt", "\xc5\xba", 'X', U'X', C::InsertText, C::Cut},
        // A layout whose AltGr gives the key's own letter in the other case still types it.
        {"AltGr+E giving e", "custom", K::Other, "ctrl+alt", "e", 'E', U'E', C::InsertText},
        // No character on the layout: the text is Qt's stand-in, and the key is a Ctrl key.
        {"Ctrl+Alt+C", "US", K::C, "ctrl+alt", "C", 'C', U'C', C::Copy, C::Copy},
        {"Ctrl+Alt+X", "US", K::X, "ctrl+alt", "X", 'X', U'X', C::Cut, C::Cut},
        {"Ctrl+Alt+A", "US", K::A, "ctrl+alt", "A", 'A', U'A', C::SelectAll, C::SelectAll},
        {"Ctrl+Alt+V", "US", K::V, "ctrl+alt", "V", 'V', U'V', C::Paste, C::Paste},
        {"Ctrl+Alt+N", "US", K::Other, "ctrl+alt", "N", 'N', U'N', C::Unhandled},
        {"Ctrl+Alt+1", "US", K::Other, "ctrl+alt", "1", '1', U'1', C::Unhandled},
        {"Ctrl+Alt+Shift+1", "US", K::Other, "ctrl+alt+shift", "1", '1', U'1', C::Unhandled},
        {"Ctrl+Alt+[", "US", K::Other, "ctrl+alt", "[", kOem4, U'[', C::Unhandled},
        {"Ctrl+Alt+/", "US", K::Other, "ctrl+alt", "/", kOem2, U'/', C::Unhandled},
        // A dead key, whose unmodified character the platform does not tell: AltGr on the Spanish
        // acute key gives a plain character, which types.
        {"AltGr+dead acute", "Spanish", K::Other, "ctrl+alt", "{", kOem7, std::nullopt, C::InsertText},
        // The platform key held: never text.
        {"Win+AltGr+Q", "German", K::Other, "ctrl+alt+meta", "@", 'Q', U'Q', C::Unhandled},
    };
#ifdef _WIN32
    // What this system's layout answers for the keys, when it is the US one (Wine's is).
    const bool us_layout = (reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)) & 0xFFFF) == 0x0409;
#endif
    for (const CtrlAltRow& r : rows) {
        SCOPED_TRACE(std::string(r.layout) + " " + r.what);
        KeyPress p = press(r.key, r.mods, r.text);
        p.unmodified_char = r.unmodified;
        for (const bool multi_line : {false, true}) {
            const KeyCommand windows = key_command(p, multi_line, AltGrStyle::CtrlAlt);
            EXPECT_EQ(windows.command, r.windows);
            if (windows.command == C::InsertText) {
                EXPECT_EQ(windows.text, r.text);
            }
            EXPECT_EQ(key_command(p, multi_line, AltGrStyle::OwnModifier).command, r.linux_command);
        }
#ifdef _WIN32
        if (us_layout && std::string_view(r.layout) == "US") {
            EXPECT_EQ(platform::unmodified_key_char(r.vk), r.unmodified);
        }
#else
        EXPECT_EQ(platform::unmodified_key_char(r.vk), std::nullopt);
#endif
    }
}

}  // namespace
}  // namespace korvix::text_input
