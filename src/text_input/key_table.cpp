/*
 * Maps a key press to one edit command. Typed text wins first. Otherwise a fixed switch on the key
 * picks the command: Ctrl chooses the clipboard and word-wise forms, Shift sets extend on caret
 * motions, and the field kind decides Up, Down and Enter.
 */
#include "text_input/key_table.h"

namespace korvix::text_input {

// Meta always blocks typing and no Ctrl always allows it. With Ctrl, text types only when Alt is
// also held and ctrl_alt_types accepts it, so Ctrl+Shift+A falls through to the switch.
bool types_text(const KeyPress& press, AltGrStyle altgr) {
    if (press.text.empty()) return false;
    if (press.mods.meta) return false;
    if (!press.mods.ctrl) return true;
    return press.mods.alt && ctrl_alt_types(press.text, press.unmodified_char, altgr);
}

KeyCommand key_command(const KeyPress& press, bool multi_line, AltGrStyle altgr) {
    if (types_text(press, altgr)) return {EditCommand::InsertText, false, press.text};
    const KeyModifiers& m = press.mods;
    auto cmd = [](EditCommand c, bool extend = false) { return KeyCommand{c, extend, {}}; };
    switch (press.key) {
        case EditKey::X: return m.ctrl ? cmd(EditCommand::Cut) : cmd(EditCommand::Unhandled);
        case EditKey::C: return m.ctrl ? cmd(EditCommand::Copy) : cmd(EditCommand::Unhandled);
        case EditKey::A: return m.ctrl ? cmd(EditCommand::SelectAll) : cmd(EditCommand::Unhandled);
        case EditKey::V: return m.ctrl ? cmd(EditCommand::Paste) : cmd(EditCommand::Unhandled);
        case EditKey::Up: return multi_line ? cmd(EditCommand::LineUp, m.shift) : cmd(EditCommand::Unhandled);
        case EditKey::Down: return multi_line ? cmd(EditCommand::LineDown, m.shift) : cmd(EditCommand::Unhandled);
        case EditKey::Home: return cmd(EditCommand::LineStart, m.shift);
        case EditKey::End: return cmd(EditCommand::LineEnd, m.shift);
        case EditKey::Left: return cmd(m.ctrl ? EditCommand::WordLeft : EditCommand::CharLeft, m.shift);
        case EditKey::Right: return cmd(m.ctrl ? EditCommand::WordRight : EditCommand::CharRight, m.shift);
        case EditKey::Tab: return m.ctrl ? cmd(EditCommand::Unhandled) : cmd(EditCommand::Tab);
        case EditKey::Enter:
            // Ctrl+Enter submits even in a multi-line field, where plain Enter inserts a newline.
            return (m.ctrl || !multi_line) ? cmd(EditCommand::Submit) : cmd(EditCommand::InsertNewline);
        case EditKey::Escape: return cmd(EditCommand::Cancel);
        case EditKey::Delete: return cmd(m.ctrl ? EditCommand::DeleteWordForward : EditCommand::DeleteForward);
        case EditKey::Backspace: return cmd(m.ctrl ? EditCommand::DeleteWordBackward : EditCommand::DeleteBackward);
        // Other, and any key the switch does not return for, ends as Unhandled so it reaches outer
        // handlers.
        case EditKey::Other: break;
    }
    return cmd(EditCommand::Unhandled);
}

}  // namespace korvix::text_input
