#pragma once
// The terminal modes that input encoding and the view need, as one read-only snapshot.
#include <cstdint>

#include "util/cursor_style.h"

namespace korvix::vt {

struct TerminalModes {
    bool app_cursor = false;       // DECCKM, private mode 1
    bool app_keypad = false;       // DECKPAM / DECKPNM
    bool bracketed_paste = false;  // 2004
    bool mouse_click = false;      // 1000
    bool mouse_drag = false;       // 1002
    bool mouse_motion = false;     // 1003
    bool sgr_mouse = false;        // 1006
    bool utf8_mouse = false;       // 1005
    bool urxvt_mouse = false;      // 1015
    bool focus_events = false;     // 1004
    bool alt_screen = false;       // 47 / 1047 / 1049
    bool alt_scroll = true;        // 1007
    bool show_cursor = true;       // 25
    bool cursor_blink = false;     // 12
    bool reverse_video = false;    // 5
    bool origin = false;           // 6
    bool autowrap = true;          // 7
    bool insert = false;           // IRM 4
    bool newline = false;          // LNM 20
    bool sync_update = false;      // 2026

    bool mouse_reporting() const { return mouse_click || mouse_drag || mouse_motion; }
    bool operator==(const TerminalModes&) const = default;
};

// The cursor's shape and whether it blinks: configured, or asked for by a program (DECSCUSR).
struct CursorAppearance {
    CursorStyle style = CursorStyle::Block;
    bool blinking = false;
    bool operator==(const CursorAppearance&) const = default;
};

}  // namespace korvix::vt
