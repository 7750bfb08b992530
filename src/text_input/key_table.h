#pragma once
// What a key press does in a text field, as a pure function of the key, its modifiers, the text
// it types and the kind of field. The field applies the result to its model.
#include <string>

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

// Typed text enters the field unless Ctrl or the platform key is held; Ctrl+Alt with printable
// text is AltGr on Windows and types too.
bool types_text(const KeyPress& press);

KeyCommand key_command(const KeyPress& press, bool multi_line);

}  // namespace korvix::text_input
