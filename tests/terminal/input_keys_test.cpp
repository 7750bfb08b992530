// Key encoding against xterm's documented sequences and terminfo's xterm-256color entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/input_keys.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/keyboard.h"
#endif

namespace korvix::input {
namespace {

// Modifier sets written as a short string: "c" Ctrl, "a" Alt, "s" Shift, "w" Win, "f" Fn.
Modifiers mods(std::string_view m) {
    Modifiers r;
    for (const char c : m) {
        if (c == 'c') r.ctrl = true;
        if (c == 'a') r.alt = true;
        if (c == 's') r.shift = true;
        if (c == 'w') r.win = true;
        if (c == 'f') r.fn = true;
    }
    return r;
}

Keystroke key(std::string name, std::string_view m = "", std::optional<std::string> text = {},
              std::optional<char32_t> unmodified = {}) {
    return Keystroke{std::move(name), std::move(text), mods(m), unmodified};
}

std::string encode(const Keystroke& k, bool app_cursor = false, HomeEndStyle style = HomeEndStyle::FollowCursorMode) {
    InputModes modes;
    modes.app_cursor = app_cursor;
    return keystroke_to_bytes(k, modes, style);
}

struct UnmodifiedCase {
    const char* key;
    const char* normal;
    const char* application;  // with DECCKM set
};

// Unmodified named keys in both cursor-key modes (terminfo: kcuu1=\EOA, khome=\EOH, kend=\EOF,
// kich1=\E[2~, kf1=\EOP, kf5=\E[15~, kcbt=\E[Z, kbs=^?).
const UnmodifiedCase kUnmodified[] = {
    {"up", "\x1b[A", "\x1bOA"},
    {"down", "\x1b[B", "\x1bOB"},
    {"right", "\x1b[C", "\x1bOC"},
    {"left", "\x1b[D", "\x1bOD"},
    {"home", "\x1b[H", "\x1bOH"},
    {"end", "\x1b[F", "\x1bOF"},
    {"insert", "\x1b[2~", "\x1b[2~"},
    {"delete", "\x1b[3~", "\x1b[3~"},
    {"pageup", "\x1b[5~", "\x1b[5~"},
    {"pagedown", "\x1b[6~", "\x1b[6~"},
    {"f1", "\x1bOP", "\x1bOP"},
    {"f2", "\x1bOQ", "\x1bOQ"},
    {"f3", "\x1bOR", "\x1bOR"},
    {"f4", "\x1bOS", "\x1bOS"},
    {"f5", "\x1b[15~", "\x1b[15~"},
    {"f6", "\x1b[17~", "\x1b[17~"},
    {"f7", "\x1b[18~", "\x1b[18~"},
    {"f8", "\x1b[19~", "\x1b[19~"},
    {"f9", "\x1b[20~", "\x1b[20~"},
    {"f10", "\x1b[21~", "\x1b[21~"},
    {"f11", "\x1b[23~", "\x1b[23~"},
    {"f12", "\x1b[24~", "\x1b[24~"},
    {"tab", "\t", "\t"},
    {"enter", "\r", "\r"},
    {"escape", "\x1b", "\x1b"},
    {"backspace", "\x7f", "\x7f"},
    {"space", " ", " "},
};

TEST(InputKeyEncoding, UnmodifiedNamedKeysInBothCursorModes) {
    for (const auto& c : kUnmodified) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(encode(key(c.key)), c.normal);
        EXPECT_EQ(encode(key(c.key), true), c.application);
        // Win and Fn are not part of any sequence.
        EXPECT_EQ(encode(key(c.key, "wf")), c.normal);
    }
}

TEST(InputKeyEncoding, HomeAndEndStayCsiWhereTheConsoleHostExpectsIt) {
    EXPECT_EQ(encode(key("home"), true, HomeEndStyle::AlwaysCsi), "\x1b[H");
    EXPECT_EQ(encode(key("end"), true, HomeEndStyle::AlwaysCsi), "\x1b[F");
    EXPECT_EQ(encode(key("home"), false, HomeEndStyle::AlwaysCsi), "\x1b[H");
    // The arrows follow the mode in both styles.
    EXPECT_EQ(encode(key("up"), true, HomeEndStyle::AlwaysCsi), "\x1bOA");
    // Modified forms do not depend on the style or the mode.
    EXPECT_EQ(encode(key("home", "c"), true, HomeEndStyle::AlwaysCsi), "\x1b[1;5H");
    EXPECT_EQ(encode(key("end", "s"), true, HomeEndStyle::FollowCursorMode), "\x1b[1;2F");
#ifdef _WIN32
    EXPECT_EQ(kPlatformHomeEnd, HomeEndStyle::AlwaysCsi);
#else
    EXPECT_EQ(kPlatformHomeEnd, HomeEndStyle::FollowCursorMode);
#endif
}

// xterm's PC-style modifier parameter for each Shift/Alt/Ctrl combination.
const std::pair<const char*, char> kModifierParams[] = {
    {"s", '2'}, {"a", '3'}, {"sa", '4'}, {"c", '5'}, {"sc", '6'}, {"ac", '7'}, {"sac", '8'},
};

TEST(InputKeyEncoding, ModifiedCursorAndEditingKeysCarryXtermParameter) {
    const std::pair<const char*, std::string> keys[] = {
        {"up", "1;#A"},  {"down", "1;#B"},   {"right", "1;#C"},  {"left", "1;#D"},   {"home", "1;#H"},
        {"end", "1;#F"}, {"insert", "2;#~"}, {"delete", "3;#~"}, {"pageup", "5;#~"}, {"pagedown", "6;#~"},
    };
    for (const auto& [name, pattern] : keys) {
        for (const auto& [m, param] : kModifierParams) {
            std::string expected = "\x1b[" + pattern;
            expected[expected.find('#')] = param;
            SCOPED_TRACE(std::string(name) + " +" + m);
            EXPECT_EQ(encode(key(name, m)), expected);
            // The parameter form ignores the cursor-key mode, Win and Fn.
            EXPECT_EQ(encode(key(name, std::string(m) + "wf"), true), expected);
        }
    }
}

struct Case {
    Keystroke key;
    bool app_cursor;
    std::string expected;
};

TEST(InputKeyEncoding, DocumentedExamples) {
    const Case cases[] = {
        {key("up", "s"), false, "\x1b[1;2A"},
        {key("delete", "csa"), false, "\x1b[3;8~"},
        {key("up"), true, "\x1bOA"},
        {key("tab", "s"), false, "\x1b[Z"},
        {key("space", "c"), false, std::string(1, '\0')},
        {key("[", "c"), false, "\x1b"},
        {key("?", "c"), false, "\x7f"},
        {key("c", "ca"), false, "\x03"},
        {key("1", "ca"), false,
         "\x1b"
         "1"},
        {key("1", "c"), false, ""},
        // Keys outside the parameter table drop their modifiers.
        {key("f1", "s"), false, "\x1bOP"},
        {key("enter", "c"), false, "\r"},
        {key("backspace", "a"), false, "\x7f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.key);
        EXPECT_EQ(encode(c.key, c.app_cursor), c.expected);
    }
}

TEST(InputKeyEncoding, CtrlWithCharacters) {
    for (char c = 'a'; c <= 'z'; ++c) {
        EXPECT_EQ(encode(key(std::string(1, c), "c")), std::string(1, static_cast<char>(c - 'a' + 1))) << c;
        // Shift does not change the control code, Alt does not add ESC.
        EXPECT_EQ(encode(key(std::string(1, c), "csa")), std::string(1, static_cast<char>(c - 'a' + 1))) << c;
    }
    EXPECT_EQ(encode(key("\\", "c")), "\x1c");
    EXPECT_EQ(encode(key("]", "c")), "\x1d");
    EXPECT_EQ(encode(key("^", "c")), "\x1e");
    EXPECT_EQ(encode(key("_", "c")), "\x1f");
    // Characters without a control code send nothing with Ctrl alone, ESC-prefixed with Alt too.
    EXPECT_EQ(encode(key("=", "c")), "");
    EXPECT_EQ(encode(key("=", "ca")), "\x1b=");
}

TEST(InputKeyEncoding, AltAndPlainCharacters) {
    // Alt sends the key as named, not as shifted.
    EXPECT_EQ(encode(key("a", "as", "A")),
              "\x1b"
              "a");
    EXPECT_EQ(encode(key("x", "a", "x")), "\x1bx");
    // Without Ctrl and Alt the key text wins; without text Shift upper-cases letters only.
    EXPECT_EQ(encode(key("a", "s", "A")), "A");
    EXPECT_EQ(encode(key("a", "s")), "A");
    EXPECT_EQ(encode(key("1", "s")), "1");
    EXPECT_EQ(encode(key("2", "s", "@")), "@");
    EXPECT_EQ(encode(key("e", "", "\xc3\xa9")), "\xc3\xa9");
}

TEST(InputKeyEncoding, OtherNamedAndNonAsciiKeysTypeTheirText) {
    EXPECT_EQ(encode(key("f13", "", "x")), "x");
    EXPECT_EQ(encode(key("f13")), "");
    EXPECT_EQ(encode(key("f13", "c", "x")), "");
    EXPECT_EQ(encode(key("\xc3\xa9", "s", "\xc3\x89")), "\xc3\x89");
    EXPECT_EQ(encode(key("\xc3\xa9", "a", "\xc3\xa9")), "");
    EXPECT_EQ(encode(key("\xc3\xa9", "c", "\xc3\xa9")), "");
}

TEST(InputKeyEncoding, PrintableKeysGoToTheTextInputPath) {
    struct Row {
        Keystroke key;
        bool option_as_meta;
        bool text_input;
    };
    const Row rows[] = {
        {key("x", "", "x"), false, true},
        {key("a", "s", "A"), false, true},
        {key("x", "a", "x"), false, true},  // Alt alone still types (AltGr layouts)
        {key("x", "a", "x"), true, false},  // ... unless Alt is the meta key
        {key("x", "c", "x"), false, false},
        {key("x", "w", "x"), false, false},
        {key("x", "f", "x"), false, false},
        {key("x", "c", "\x18"), false, false},         // only a control character
        {key("x", "", "\x1b\xc2\x85x"), false, true},  // the first printable one decides
        {key("x"), false, false},
        {key("enter", "", "\r"), false, false},
        {key("e", "", "\xc3\xa9"), false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key.key_text.value_or("<none>"));
        EXPECT_EQ(goes_to_text_input(r.key, r.option_as_meta, AltGrStyle::OwnModifier), r.text_input);
    }
    // With Alt as meta, the encoder then sends the escape-prefixed key.
    EXPECT_EQ(encode(key("x", "a", "x")), "\x1bx");
}

// Ctrl+Alt keys as Qt delivers them on Windows. Windows treats Ctrl+Alt as AltGr: where the layout
// has a character for the key it sends it (WM_CHAR) and Qt gives it as the text; where it has none,
// Qt fills the text from MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR), the key's unmodified character
// (upper-case A to Z for the letter keys on every layout). The key name is Qt's key code, the
// character the layout gives the key with the modifiers held, or with Ctrl left out.
TEST(InputKeyEncoding, CtrlAltTypesOnlyWhatTheLayoutProducedWhereAltGrIsCtrlAlt) {
    struct Row {
        const char* what;
        const char* layout;  // "US" rows are checked against the platform's answer too
        Keystroke key;
        uint32_t vk;        // the key's virtual key, whose unmodified character the keystroke carries
        const char* bytes;  // nullptr: the key types its text
    };
    const auto row = [](const char* what, const char* layout, const char* name, const char* m,
                        std::optional<std::string> text, uint32_t vk, std::optional<char32_t> unmodified,
                        const char* bytes) {
        return Row{what, layout, key(name, m, std::move(text), unmodified), vk, bytes};
    };
    constexpr uint32_t kUp = 0x26, kOem1 = 0xBA, kOemPlus = 0xBB, kOem3 = 0xC0, kOem4 = 0xDB, kOem102 = 0xE2;
    const Row rows[] = {
        // AltGr: the layout's character.
        row("AltGr+Q", "German", "@", "ca", "@", 'Q', U'Q', nullptr),
        row("AltGr+8", "German", "[", "ca", "[", '8', U'8', nullptr),
        row("AltGr+9", "German", "]", "ca", "]", '9', U'9', nullptr),
        row("AltGr+7", "German", "{", "ca", "{", '7', U'7', nullptr),
        row("AltGr+sharp s", "German", "\\", "ca", "\\", kOem4, U'\u00df', nullptr),
        row("AltGr+<", "German", "|", "ca", "|", kOem102, U'<', nullptr),
        row("AltGr++", "German", "~", "ca", "~", kOemPlus, U'+', nullptr),
        row("AltGr+E", "German", "\xe2\x82\xac", "ca", "\xe2\x82\xac", 'E', U'E', nullptr),
        row("AltGr+0", "French", "@", "ca", "@", '0', U'\u00e0', nullptr),
        row("AltGr+5", "French", "[", "ca", "[", '5', U'(', nullptr),
        row("AltGr+=", "French", "}", "ca", "}", kOemPlus, U'=', nullptr),
        row("AltGr+A", "Polish", "\xc4\x85", "ca", "\xc4\x85", 'A', U'A', nullptr),
        row("AltGr+Shift+A", "Polish", "\xc4\x85", "cas", "\xc4\x84", 'A', U'A', nullptr),
        row("AltGr+N", "Polish", "\xc5\x84", "ca", "\xc5\x84", 'N', U'N', nullptr),
        row("AltGr+2", "Swedish", "@", "ca", "@", '2', U'2', nullptr),
        row("AltGr++", "Swedish", "\\", "ca", "\\", kOemPlus, U'+', nullptr),
        // A layout whose AltGr gives the key's own letter in the other case: that is typed too.
        row("AltGr+E giving e", "custom", "e", "ca", "e", 'E', U'E', nullptr),
        // No character on the layout: the text is the key's own, and the key is a Ctrl+Alt key.
        row("Ctrl+Alt+C", "US", "c", "ca", "C", 'C', U'C', "\x03"),
        row("Ctrl+Alt+N", "US", "n", "ca", "N", 'N', U'N', "\x0e"),
        row("Ctrl+Alt+1", "US", "1", "ca", "1", '1', U'1',
            "\x1b"
            "1"),
        row("Ctrl+Alt+Shift+1", "US", "!", "cas", "1", '1', U'1', "\x1b!"),
        row("Ctrl+Alt+[", "US", "[", "ca", "[", kOem4, U'[', "\x1b"),
        row("Ctrl+Alt+;", "US", ";", "ca", ";", kOem1, U';', "\x1b;"),
        row("Ctrl+Alt+Up", "US", "up", "ca", std::nullopt, kUp, std::nullopt, "\x1b[1;7A"),
        row("Ctrl+Alt+\xc3\xb6", "German", "\xc3\xb6", "ca", "\xc3\xb6", kOem3, U'\u00f6', ""),
        row("Ctrl+Alt+\xd0\x99", "Russian", "\xd0\xb9", "ca", "Q", 'Q', U'Q', ""),
        // The platform key held: never text.
        row("Win+AltGr+Q", "German", "@", "wca", "@", 'Q', U'Q', "\x1b@"),
    };
#ifdef _WIN32
    // What this system's layout answers for the keys, when it is the US one (Wine's is).
    const bool us_layout = (reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)) & 0xFFFF) == 0x0409;
#endif
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.layout) + " " + r.what);
        for (const bool meta : {false, true}) {
            EXPECT_EQ(goes_to_text_input(r.key, meta, AltGrStyle::CtrlAlt), r.bytes == nullptr);
        }
        if (r.bytes) {
            EXPECT_EQ(encode(r.key), r.bytes);
        }
        // Where AltGr is a modifier of its own, Ctrl+Alt is never text.
        EXPECT_FALSE(goes_to_text_input(r.key, false, AltGrStyle::OwnModifier));
#ifdef _WIN32
        if (us_layout && std::string_view(r.layout) == "US") {
            EXPECT_EQ(platform::unmodified_key_char(r.vk), r.key.unmodified_char);
        }
#endif
    }
}

}  // namespace
}  // namespace korvix::input
