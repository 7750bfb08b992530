// Key encoding against xterm's documented sequences and terminfo's xterm-256color entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/input_keys.h"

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

Keystroke key(std::string name, std::string_view m = "", std::optional<std::string> text = {}) {
    return Keystroke{std::move(name), std::move(text), mods(m)};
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

// Windows reports AltGr as Ctrl+Alt with the layout's character as text. Such keys type their
// character; Ctrl+Alt keys without printable text stay encoded keys.
TEST(InputKeyEncoding, AltGrTypesWhereItArrivesAsCtrlAlt) {
    struct Row {
        const char* layout;
        Keystroke key;
        const char* typed;  // the text typed, or nullptr when the encoder sends `bytes`
        const char* bytes;
    };
    const Row rows[] = {
        {"German AltGr+8", key("8", "ca", "["), "[", nullptr},
        {"German AltGr+9", key("9", "ca", "]"), "]", nullptr},
        {"German AltGr+sharp s", key("\xc3\x9f", "ca", "\\"), "\\", nullptr},
        {"German AltGr+Q", key("q", "ca", "@"), "@", nullptr},
        {"German AltGr+7", key("7", "ca", "{"), "{", nullptr},
        {"German AltGr+<", key("<", "ca", "|"), "|", nullptr},
        {"German AltGr++", key("+", "ca", "~"), "~", nullptr},
        {"German AltGr+E", key("e", "ca", "\xe2\x82\xac"), "\xe2\x82\xac", nullptr},
        {"Polish AltGr+A", key("a", "ca", "\xc4\x85"), "\xc4\x85", nullptr},
        {"Polish AltGr+Shift+A", key("a", "cas", "\xc4\x84"), "\xc4\x84", nullptr},
        {"US Ctrl+Alt+C, control text", key("c", "ca", "\x03"), nullptr, "\x03"},
        {"US Ctrl+Alt+C, no text", key("c", "ca"), nullptr, "\x03"},
        {"US Ctrl+Alt+1, no text", key("1", "ca"), nullptr, "\x1b"
                                                            "1"},
        {"US Ctrl+Alt+Up", key("up", "ca"), nullptr, "\x1b[1;7A"},
        {"Win+Ctrl+Alt with text", key("q", "wca", "@"), nullptr, "\x11"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.layout);
        for (const bool meta : {false, true}) {
            EXPECT_EQ(goes_to_text_input(r.key, meta, AltGrStyle::CtrlAlt), r.typed != nullptr);
        }
        if (!r.typed) {
            EXPECT_EQ(encode(r.key), r.bytes);
        }
        // Where AltGr is a modifier of its own, Ctrl+Alt is never text.
        EXPECT_FALSE(goes_to_text_input(r.key, false, AltGrStyle::OwnModifier));
    }
}

}  // namespace
}  // namespace korvix::input
