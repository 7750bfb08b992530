/*
 * Holds the text of an edit field with a byte-offset cursor, an optional selection anchor and an
 * optional marked range for input-method composition. Every text change goes through replace,
 * which sanitizes input that fails utf8::valid, puts the cursor after the new text, drops the
 * selection and marked range and bumps revision_. Key commands reach it through apply; the
 * input-method calls take UTF-16 offsets and convert them to byte offsets before editing.
 */
#include "text_input/edit_model.h"

#include <algorithm>
#include <utility>

#include "text_input/text_offsets.h"
#include "util/utf8.h"

namespace korvix::text_input {

EditModel::EditModel(std::string text, bool multi_line, bool select_all)
    : text_(utf8::sanitize(text)), multi_line_(multi_line), cursor_(text_.size()) {
    // The anchor is set only for non-empty text, so an empty field starts with no selection.
    if (select_all && !text_.empty()) anchor_ = 0;
}

Range EditModel::selection() const {
    if (!anchor_) return {cursor_, cursor_};
    // The range is ordered whichever way the selection was made; with no anchor it is empty at the
    // cursor.
    return {std::min(*anchor_, cursor_), std::max(*anchor_, cursor_)};
}

std::string_view EditModel::selected_text() const {
    const Range r = selection();
    return std::string_view(text_).substr(r.start, r.end - r.start);
}

void EditModel::set_text(std::string text) {
    text_ = utf8::sanitize(text);
    cursor_ = text_.size();
    anchor_.reset();
    marked_.reset();
    ++revision_;
}

size_t EditModel::replace(size_t start, size_t end, std::string_view with) {
    // Offsets stay on character boundaries only while the text is well-formed.
    if (utf8::valid(with)) {
        text_.replace(start, end - start, with);
    } else {
        const std::string repaired = utf8::sanitize(with);
        text_.replace(start, end - start, repaired);
        // Sanitizing can change the length, so with is re-pointed at the bytes actually inserted,
        // keeping the cursor and the returned length in step with text_.
        with = std::string_view(text_).substr(start, repaired.size());
    }
    cursor_ = start + with.size();
    anchor_.reset();
    marked_.reset();
    ++revision_;
    return with.size();
}

bool EditModel::insert_text(std::string_view text) {
    const std::string prepared = multi_line_ ? fold_crlf(text) : to_single_line(text);
    // With no selection the range is empty at the cursor, so this becomes a plain insertion.
    const Range r = selection();
    replace(r.start, r.end, prepared);
    return true;
}

bool EditModel::delete_at_cursor(bool forward, bool by_word) {
    if (has_selection()) {
        const Range r = selection();
        replace(r.start, r.end, {});
        return true;
    }
    Range r;
    if (forward)
        r = {cursor_, by_word ? next_word_end(text_, cursor_) : next_grapheme_boundary(text_, cursor_)};
    else
        r = {by_word ? prev_word_start(text_, cursor_) : prev_grapheme_boundary(text_, cursor_), cursor_};
    // At either end of the text the range is empty and nothing changes.
    if (r.empty()) return false;
    replace(r.start, r.end, {});
    return true;
}

bool EditModel::delete_range(size_t start, size_t end) {
    // Clamping keeps out-of-range or reversed input from throwing; a reversed range shrinks to
    // empty and still clears the selection.
    end = std::min(end, text_.size());
    start = std::min(start, end);
    replace(start, end, {});
    return true;
}

void EditModel::move_to(size_t target, bool extend) {
    // Extending keeps an existing anchor or drops one at the old cursor, so the selection grows
    // from where it began.
    if (!extend)
        anchor_.reset();
    else if (!anchor_)
        anchor_ = cursor_;
    cursor_ = std::min(target, text_.size());
}

void EditModel::select_all() {
    anchor_ = 0;
    cursor_ = text_.size();
}

EditOutcome EditModel::apply(const KeyCommand& command, const ClipboardAccess& clipboard) {
    EditOutcome out;
    if (!command.handled()) return out;
    out.handled = true;
    // Edits redraw only when they changed something; motions always redraw.
    auto edited = [&out](bool changed) {
        out.changed = changed;
        out.redraw = changed;
    };
    auto motion = [&](size_t target) {
        move_to(target, command.extend);
        out.redraw = true;
    };
    switch (command.command) {
        case EditCommand::Unhandled: break;
        // Typed text goes through the input-method path, so it replaces an active composition
        // before any selection.
        case EditCommand::InsertText: edited(replace_text_in_range(std::nullopt, command.text)); break;
        case EditCommand::Cut:
            if (has_selection()) {
                const Range r = selection();
                // The text is deleted even when no clipboard writer is set.
                if (clipboard.write) clipboard.write(std::string(selected_text()));
                edited(delete_range(r.start, r.end));
            }
            break;
        case EditCommand::Copy:
            if (has_selection() && clipboard.write) clipboard.write(std::string(selected_text()));
            break;
        case EditCommand::SelectAll:
            select_all();
            out.redraw = true;
            break;
        case EditCommand::Paste:
            if (clipboard.read)
                if (std::optional<std::string> pasted = clipboard.read()) edited(insert_text(*pasted));
            break;
        case EditCommand::LineUp: motion(vertical_move_target(text_, cursor_, true)); break;
        case EditCommand::LineDown: motion(vertical_move_target(text_, cursor_, false)); break;
        case EditCommand::LineStart: motion(text_line_start(text_, cursor_)); break;
        case EditCommand::LineEnd: motion(text_line_end(text_, cursor_)); break;
        case EditCommand::CharLeft:
        case EditCommand::CharRight: {
            const bool left = command.command == EditCommand::CharLeft;
            if (!command.extend && anchor_) {
                // A plain arrow ends a selection at its edge without moving further.
                const Range r = selection();
                anchor_.reset();
                cursor_ = left ? r.start : r.end;
                out.redraw = true;
            } else {
                motion(left ? prev_grapheme_boundary(text_, cursor_) : next_grapheme_boundary(text_, cursor_));
            }
            break;
        }
        case EditCommand::WordLeft: motion(prev_word_start(text_, cursor_)); break;
        case EditCommand::WordRight: motion(next_word_end(text_, cursor_)); break;
        // These only signal the field's owner and leave the text alone.
        case EditCommand::Tab: out.signal = FieldSignal::Tab; break;
        case EditCommand::Submit: out.signal = FieldSignal::Submit; break;
        case EditCommand::Cancel: out.signal = FieldSignal::Cancel; break;
        case EditCommand::InsertNewline: edited(insert_text("\n")); break;
        case EditCommand::DeleteBackward: edited(delete_at_cursor(false, false)); break;
        case EditCommand::DeleteForward: edited(delete_at_cursor(true, false)); break;
        case EditCommand::DeleteWordBackward: edited(delete_at_cursor(false, true)); break;
        case EditCommand::DeleteWordForward: edited(delete_at_cursor(true, true)); break;
    }
    return out;
}

// ---- Input-method protocol ----

Range EditModel::to_bytes(Range utf16) const {
    // The platform should never send a reversed range; take it in order rather than fail.
    if (utf16.start > utf16.end) std::swap(utf16.start, utf16.end);
    return {utf16_to_byte(text_, utf16.start), utf16_to_byte(text_, utf16.end)};
}

// An explicit range wins, then the composition, then the selection.
Range EditModel::range_for_replacement(std::optional<Range> utf16) const {
    if (utf16) return to_bytes(*utf16);
    if (marked_) return *marked_;
    return selection();
}

Utf16Selection EditModel::selected_range_utf16() const {
    const Range r = selection();
    // The flag is true when the selection runs backwards, with the cursor before the anchor.
    return {{byte_to_utf16(text_, r.start), byte_to_utf16(text_, r.end)}, anchor_ && cursor_ < *anchor_};
}

std::optional<Range> EditModel::marked_range_utf16() const {
    if (!marked_) return std::nullopt;
    return Range{byte_to_utf16(text_, marked_->start), byte_to_utf16(text_, marked_->end)};
}

std::string EditModel::text_for_range(Range utf16, Range* adjusted) const {
    const Range r = to_bytes(utf16);
    // adjusted reports the range after its round trip through byte offsets, reordered if it came
    // reversed.
    if (adjusted) *adjusted = {byte_to_utf16(text_, r.start), byte_to_utf16(text_, r.end)};
    return text_.substr(r.start, r.end - r.start);
}

bool EditModel::replace_text_in_range(std::optional<Range> utf16, std::string_view text) {
    const Range r = range_for_replacement(utf16);
    if (multi_line_)
        replace(r.start, r.end, text);
    else
        replace(r.start, r.end, to_single_line(text));
    return true;
}

bool EditModel::replace_and_mark_text_in_range(std::optional<Range> utf16, std::string_view text,
                                               std::optional<Range> selected_utf16) {
    const Range r = range_for_replacement(utf16);
    // replace clears marked_, so the composition is marked again afterwards, and only when
    // something was inserted.
    const size_t length = replace(r.start, r.end, text);
    if (length > 0) marked_ = Range{r.start, r.start + length};
    const std::string_view inserted = std::string_view(text_).substr(r.start, length);
    // The caret goes to the end of the input method's selection, measured in UTF-16 units inside
    // the inserted text, or to the end of the inserted text without one.
    cursor_ = r.start + (selected_utf16 ? utf16_to_byte(inserted, selected_utf16->end) : length);
    return true;
}

void EditModel::unmark_text() { marked_.reset(); }

void EditModel::remove_marked_text() {
    if (!marked_) return;
    const Range r = *marked_;
    // replace leaves the cursor where the composition began.
    replace(r.start, r.end, {});
}

void EditModel::set_selection_utf16(size_t anchor_utf16, size_t cursor_utf16) {
    const size_t a = utf16_to_byte(text_, anchor_utf16), c = utf16_to_byte(text_, cursor_utf16);
    cursor_ = c;
    // Equal ends mean a caret with no selection.
    if (a == c)
        anchor_.reset();
    else
        anchor_ = a;
}

}  // namespace korvix::text_input
