#include "terminal/input_keys.h"

#include <array>
#include <optional>
#include <string_view>

#include "util/chars.h"
#include "util/utf8.h"

namespace korvix::input {
namespace {

constexpr char kEsc = '\x1b';

// Cursor and editing keys that carry a modifier parameter: CSI 1 ; m <final> or CSI <n> ; m ~.
struct EditingKey {
    std::string_view name;
    char number;  // '1' for the letter-final forms
    char final;
};
constexpr std::array<EditingKey, 10> kEditingKeys{{
    {"up", '1', 'A'},
    {"down", '1', 'B'},
    {"right", '1', 'C'},
    {"left", '1', 'D'},
    {"home", '1', 'H'},
    {"end", '1', 'F'},
    {"insert", '2', '~'},
    {"delete", '3', '~'},
    {"pageup", '5', '~'},
    {"pagedown", '6', '~'},
}};

// Unmodified named keys whose bytes never depend on a mode.
struct FixedKey {
    std::string_view name;
    std::string_view bytes;
};
constexpr std::array<FixedKey, 17> kFixedKeys{{
    {"insert", "\x1b[2~"},
    {"delete", "\x1b[3~"},
    {"pageup", "\x1b[5~"},
    {"pagedown", "\x1b[6~"},
    {"f1", "\x1bOP"},
    {"f2", "\x1bOQ"},
    {"f3", "\x1bOR"},
    {"f4", "\x1bOS"},
    {"f5", "\x1b[15~"},
    {"f6", "\x1b[17~"},
    {"f7", "\x1b[18~"},
    {"f8", "\x1b[19~"},
    {"f9", "\x1b[20~"},
    {"f10", "\x1b[21~"},
    {"f11", "\x1b[23~"},
    {"f12", "\x1b[24~"},
    {"enter", "\r"},
}};

// Keys that follow the cursor-key mode: CSI <final> normally, SS3 <final> in application mode.
char cursor_final(std::string_view name) {
    if (name == "up") return 'A';
    if (name == "down") return 'B';
    if (name == "right") return 'C';
    if (name == "left") return 'D';
    return 0;
}

std::optional<std::string> modified_editing_key(const Keystroke& k) {
    const Modifiers& m = k.mods;
    if (!m.shift && !m.alt && !m.ctrl) return std::nullopt;
    for (const auto& e : kEditingKeys) {
        if (e.name != k.key) continue;
        const int param = 1 + (m.shift ? 1 : 0) + (m.alt ? 2 : 0) + (m.ctrl ? 4 : 0);
        std::string out{kEsc, '[', e.number, ';'};
        out += static_cast<char>('0' + param);
        out += e.final;
        return out;
    }
    return std::nullopt;
}

std::optional<std::string> named_key(const Keystroke& k, const InputModes& modes, HomeEndStyle home_end) {
    const std::string_view name = k.key;
    if (const char f = cursor_final(name)) {
        return std::string{kEsc, modes.app_cursor ? 'O' : '[', f};
    }
    if (name == "home" || name == "end") {
        const bool ss3 = modes.app_cursor && home_end == HomeEndStyle::FollowCursorMode;
        return std::string{kEsc, ss3 ? 'O' : '[', name == "home" ? 'H' : 'F'};
    }
    for (const auto& f : kFixedKeys) {
        if (f.name == name) return std::string(f.bytes);
    }
    if (name == "tab") return k.mods.shift ? std::string("\x1b[Z") : std::string("\t");
    if (name == "escape") return std::string(1, kEsc);
    if (name == "backspace") return std::string("\x7f");
    if (name == "space") return k.mods.ctrl ? std::string(1, '\0') : std::string(" ");
    return std::nullopt;
}

// Ctrl with a character: the C0 control of that character, for the characters that have one.
std::optional<char> ctrl_byte(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 1);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 1);
    switch (c) {
        case '?': return '\x7f';
        case '[': return '\x1b';
        case '\\': return '\x1c';
        case ']': return '\x1d';
        case '^': return '\x1e';
        case '_': return '\x1f';
        default: return std::nullopt;
    }
}

std::string character_key(const Keystroke& k) {
    const char c = k.key[0];
    const Modifiers& m = k.mods;
    if (m.ctrl) {
        // Ctrl wins over Alt: Ctrl+Alt+c is plain ETX.
        if (auto b = ctrl_byte(c)) return std::string(1, *b);
    }
    // Alt sends the key as named, not as shifted: Alt+Shift+a is ESC a.
    if (m.alt) return std::string{kEsc, c};
    if (m.ctrl) return {};
    if (k.key_text) return *k.key_text;
    if (m.shift && c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
    return std::string(1, c);
}

}  // namespace

std::string keystroke_to_bytes(const Keystroke& key, const InputModes& modes, HomeEndStyle home_end) {
    if (auto b = modified_editing_key(key)) return *b;
    if (auto b = named_key(key, modes, home_end)) return *b;
    const bool one_ascii = key.key.size() == 1 && static_cast<unsigned char>(key.key[0]) < 0x80;
    if (one_ascii) return character_key(key);
    // Anything else the toolkit names (F13 and up, media keys, a non-ASCII character) types its
    // text when no Ctrl or Alt is held.
    if (!key.mods.ctrl && !key.mods.alt && key.key_text) return *key.key_text;
    return {};
}

bool goes_to_text_input(const Keystroke& key, bool option_as_meta, AltGrStyle altgr) {
    if (!key.key_text) return false;
    const std::string_view text = *key.key_text;
    bool printable = false;
    for (size_t i = 0; i < text.size();) {
        const auto d = utf8::decode_at(text, i);
        if (!chars::is_control(d.cp)) {
            printable = true;
            break;
        }
        i += d.len;
    }
    if (!printable) return false;
    const Modifiers& m = key.mods;
    if (m.win || m.fn) return false;
    if (m.ctrl) {
        return m.alt && ctrl_alt_types(text, key.unmodified_char, altgr);
    }
    return !(m.alt && option_as_meta);
}

}  // namespace korvix::input
