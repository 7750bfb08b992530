// Saved cursors, the alternate screen and the resets.
#include "terminal/vt/terminal.h"

namespace korvix::vt {

// Each screen has its own slot, picked by which screen is active now, so saving on the alternate
// screen leaves the primary slot intact.
void Terminal::save_cursor() {
    SavedCursor& s = alt_active_ ? saved_alt_ : saved_primary_;
    s.row = cur_.row;
    s.col = cur_.col;
    s.attrs = cur_.attrs;
    s.pending_wrap = cur_.pending_wrap;
    s.origin = modes_.origin;
    s.charsets = cur_.charsets;
    s.gl = cur_.gl;
}

void Terminal::restore_cursor() {
    const SavedCursor& s = alt_active_ ? saved_alt_ : saved_primary_;
    goto_abs(s.row, s.col);
    cur_.attrs = s.attrs;
    // Pending wrap comes back only if the cursor really sits on the last column; anywhere else it
    // would make the next character wrap mid-row.
    cur_.pending_wrap = s.pending_wrap && cur_.col == cols_ - 1;
    modes_.origin = s.origin;
    cur_.charsets = s.charsets;
    cur_.gl = s.gl;
}

// Asking for the screen already shown does nothing, except that a clear on an active alternate
// screen erases it again.
void Terminal::set_alt_screen(bool on, bool save, bool clear) {
    if (on == alt_active_) {
        if (on && clear) erase_rows(0, static_cast<uint32_t>(rows_));
        return;
    }
    // Entering saves before alt_active_ flips, and leaving restores after it flips back, so both
    // calls use the primary screen's slot.
    if (on) {
        if (save) save_cursor();
        alt_active_ = true;
        modes_.alt_screen = true;
        if (clear) {
            Cell b = blank();
            for (auto& r : alt_.raw()) r.reset(cols_, b);
        }
    } else {
        if (clear) {
            Cell b = blank();
            for (auto& r : alt_.raw()) r.reset(cols_, b);
        }
        alt_active_ = false;
        modes_.alt_screen = false;
        if (save) restore_cursor();
    }
    // The selection and scrolled view belong to the screen just left, so both are dropped.
    selection_.reset();
    display_offset_ = 0;
    damage_all();
}

void Terminal::soft_reset() {
    modes_.insert = false;
    modes_.origin = false;
    modes_.autowrap = true;
    modes_.show_cursor = true;
    modes_.app_cursor = false;
    modes_.app_keypad = false;
    top_ = 0;
    bottom_ = static_cast<uint32_t>(rows_ - 1);
    cur_.attrs = Attrs{};
    cur_.charsets = {};
    cur_.gl = 0;
    cur_.pending_wrap = false;
    saved_primary_ = SavedCursor{};
    saved_alt_ = SavedCursor{};
}

void Terminal::full_reset() {
    // Leaves the alternate screen first, with no cursor save or restore, since all of that state
    // is reset below.
    if (alt_active_) set_alt_screen(false, false, false);
    modes_ = TerminalModes{};
    cur_ = CursorState{};
    saved_primary_ = SavedCursor{};
    saved_alt_ = SavedCursor{};
    top_ = 0;
    bottom_ = static_cast<uint32_t>(rows_ - 1);
    for (auto& r : primary_.raw()) r.reset(cols_, Cell{});
    for (auto& r : alt_.raw()) r.reset(cols_, Cell{});
    reset_tabs();
    program_cursor_.reset();
    dynamic_ = DynamicColors{};
    title_stack_.clear();
    current_link_ = 0;
    last_printed_valid_ = false;
    selection_.reset();
    display_offset_ = 0;
    damage_all();
    title_.clear();
    emit_event(EmulatorEvent::Title, {});
}

}  // namespace korvix::vt
