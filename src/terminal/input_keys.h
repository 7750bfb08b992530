#pragma once
// Keystrokes to the bytes an xterm-256color shell expects.
#include <string>

#include "terminal/input.h"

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

// How the toolkit reports AltGr. On Windows it arrives as Ctrl+Alt with the layout's character as
// the key text (AltGr+Q on a German layout is Ctrl+Alt with "@"), and a Ctrl+Alt key that the
// layout has no character for arrives with the key's unmodified character as its text (Ctrl+Alt+N
// with "N"); elsewhere AltGr is a modifier of its own and the character comes without Ctrl.
enum class AltGrStyle {
    CtrlAlt,
    OwnModifier,
};

#ifdef _WIN32
inline constexpr AltGrStyle kPlatformAltGr = AltGrStyle::CtrlAlt;
#else
inline constexpr AltGrStyle kPlatformAltGr = AltGrStyle::OwnModifier;
#endif

// True when the key produces printable text that the toolkit will deliver through its text-input
// path, so the key handler must not encode it as well. With `option_as_meta` on, Alt turns such
// keys back into escape-prefixed keys. Where AltGr is Ctrl+Alt, Ctrl+Alt types a character the
// layout produced, whatever `option_as_meta` says: such a key has no other meaning on that layout.
// A text equal to the key's unmodified character, ignoring case, is the toolkit's stand-in and not
// typed.
bool goes_to_text_input(const Keystroke& key, bool option_as_meta, AltGrStyle altgr = kPlatformAltGr);

}  // namespace korvix::input
