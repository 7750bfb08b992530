#pragma once
// Keystrokes to the bytes an xterm-256color shell expects.
#include <string>

#include "terminal/input.h"
#include "util/altgr.h"

namespace korvix::input {

// How unmodified Home and End are sent. terminfo's xterm entries (khome=\EOH, kend=\EOF) and
// ncurses in keypad mode expect them to follow the cursor-key mode like the arrows; the Windows
// console host, which sits between us and the shell there, expects the CSI forms always.
enum class HomeEndStyle {
    FollowCursorMode,  // CSI H / CSI F, or SS3 H / SS3 F in application cursor mode
    AlwaysCsi,         // CSI H / CSI F in both cursor modes
};

#ifdef _WIN32
inline constexpr HomeEndStyle kPlatformHomeEnd = HomeEndStyle::AlwaysCsi;
#else
inline constexpr HomeEndStyle kPlatformHomeEnd = HomeEndStyle::FollowCursorMode;
#endif

// The bytes for a keystroke, or an empty string when the key sends nothing (the view then lets
// the key go on to the toolkit's other handlers). Reads only the cursor-key mode of `modes`.
std::string keystroke_to_bytes(const Keystroke& key, const InputModes& modes, HomeEndStyle home_end = kPlatformHomeEnd);

// True when the key produces printable text that the toolkit will deliver through its text-input
// path, so the key handler must not encode it as well. With `option_as_meta` on, Alt turns such
// keys back into escape-prefixed keys. Where AltGr is Ctrl+Alt, Ctrl+Alt types a character the
// layout produced (ctrl_alt_types), whatever `option_as_meta` says: such a key has no other
// meaning on that layout.
bool goes_to_text_input(const Keystroke& key, bool option_as_meta, AltGrStyle altgr = kPlatformAltGr);

}  // namespace korvix::input
