#pragma once
// What a key press does in a text field, as a pure function of the key, its modifiers, the text
// it types and the kind of field. The field applies the result to its model.
#include <optional>
#include <string>

#include "util/altgr.h"

namespace korvix::text_input {

// The keys the field knows; every other key is Other.
enum class EditKey { Other, A, C, V, X, Up, Down, Home, End, Left, Right, Tab, Enter, Escape, Delete, Backspace };

struct KeyModifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;  // the platform key
};

struct KeyPress {
    EditKey key = EditKey::Other;
    KeyModifiers mods;
    // The printable text the key types (no control characters); empty for none.
    std::string text;
    // The character the key types with no modifier, where the platform tells it (Windows): the
    // toolkit's stand-in text for a Ctrl+Alt key the layout has no character for.
    std::optional<char32_t> unmodified_char;
};

enum class EditCommand {
    Unhandled,   // not the field's key: it goes on to outer handlers and key bindings
    InsertText,  // typed text, entered as the platform's text input enters it
    Cut,
    Copy,
    SelectAll,
    Paste,
    LineUp,
    LineDown,
    LineStart,
    LineEnd,
    CharLeft,   // collapses a selection to its start first
    CharRight,  // collapses a selection to its end first
    WordLeft,
    WordRight,
    Tab,
    Submit,
    InsertNewline,
    Cancel,
    DeleteBackward,
    DeleteForward,
    DeleteWordBackward,
    DeleteWordForward,
};

struct KeyCommand {
    EditCommand command = EditCommand::Unhandled;
    bool extend = false;  // a caret motion with Shift grows the selection
    std::string text;     // for InsertText

    bool handled() const { return command != EditCommand::Unhandled; }
};

// Typed text enters the field unless Ctrl or the platform key is held; with Ctrl and Alt, only a
// character the layout produced types (AltGr on Windows, see ctrl_alt_types), and the key is
// otherwise a Ctrl key like any other (Ctrl+Alt+C copies).
bool types_text(const KeyPress& press, AltGrStyle altgr = kPlatformAltGr);

KeyCommand key_command(const KeyPress& press, bool multi_line, AltGrStyle altgr = kPlatformAltGr);

}  // namespace korvix::text_input
