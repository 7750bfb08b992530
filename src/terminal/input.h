#pragma once
// What the terminal view hands to the input encoders: keystrokes, pointer positions and the
// emulator modes that change the bytes. Everything here is plain data so the encoders stay pure
// and the view can fill these records from whatever the UI toolkit and the emulator report.
#include <optional>
#include <string>

namespace korvix::input {

struct Modifiers {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool win = false;  // the platform key
    bool fn = false;
};

// One key press as the toolkit reports it.
struct Keystroke {
    // Lower-case key name: one character for character keys ("a", "1", "[") or a name such as
    // "up", "pageup", "f5", "enter", "space".
    std::string key;
    // The text the key produces with the current modifiers and layout ("A" for Shift+a), if any.
    std::optional<std::string> key_text;
    Modifiers mods;
    // The character the key types with no modifier on the current layout, where the platform tells
    // it (Windows). Qt gives a key that the layout has no character for this as its text, so a
    // text equal to it was not typed.
    std::optional<char32_t> unmodified_char;
};

// A vertical wheel movement: positive toward older output. Touchpads report pixels, wheels lines.
struct WheelDelta {
    float dy = 0;
    bool in_pixels = false;
};

// The emulator modes the encoders look at; the view copies them out of the core under its lock.
struct InputModes {
    bool app_cursor = false;       // DECCKM, private mode 1
    bool bracketed_paste = false;  // private mode 2004
    bool mouse_click = false;      // private mode 1000
    bool mouse_button = false;     // private mode 1002
    bool mouse_any = false;        // private mode 1003
    bool mouse_sgr = false;        // private mode 1006
    bool alt_screen = false;       // the alternate screen is shown
    bool alt_scroll = false;       // private mode 1007

    // True when the shell asked for any kind of mouse tracking.
    bool mouse_reporting() const { return mouse_click || mouse_button || mouse_any; }
};

}  // namespace korvix::input
