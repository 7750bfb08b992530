#pragma once
// The state of one text field and every edit on it: UTF-8 text, caret, selection anchor and the
// input method's composition, all as byte offsets on character boundaries. No toolkit here: the
// widget turns keys and input-method events into these calls and reports what they say.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text_input/key_table.h"

namespace korvix::text_input {

// A half-open range [start, end), in bytes or (where named so) in UTF-16 code units.
struct Range {
    size_t start = 0;
    size_t end = 0;
    bool empty() const { return start == end; }
    bool operator==(const Range&) const = default;
};

// The selection as the input-method protocol reports it.
struct Utf16Selection {
    Range range;
    bool reversed = false;  // the caret lies before the anchor
    bool operator==(const Utf16Selection&) const = default;
};

// What a key asks the owner to hear about besides Changed.
enum class FieldSignal { None, Submit, Cancel, Tab };

struct EditOutcome {
    bool handled = false;  // the key was the field's: stop it from reaching outer handlers
    bool changed = false;  // the text was edited: the owner hears Changed
    bool redraw = false;
    FieldSignal signal = FieldSignal::None;
};

// The clipboard as the model sees it: read text (none when it holds no text) and write text.
struct ClipboardAccess {
    std::function<std::optional<std::string>()> read;
    std::function<void(const std::string&)> write;
};

class EditModel {
public:
    // The text is kept as given (ill-formed UTF-8 is repaired first); the caret goes to its end,
    // and select_all selects the whole of a non-empty text.
    EditModel(std::string text, bool multi_line, bool select_all);

    const std::string& text() const { return text_; }
    bool multi_line() const { return multi_line_; }
    size_t cursor() const { return cursor_; }
    std::optional<size_t> anchor() const { return anchor_; }
    std::optional<Range> marked() const { return marked_; }
    // Bumped by every change of the text, so views can cache what they derive from it.
    uint64_t revision() const { return revision_; }

    // (smaller, larger) of anchor and caret; the caret alone without an anchor.
    Range selection() const;
    bool has_selection() const { return anchor_ && *anchor_ != cursor_; }
    std::string_view selected_text() const;

    // Replaces the text as the owner sets it (no edit): caret at the end, no selection, no
    // composition.
    void set_text(std::string text);

    // ---- Edits. Each returns whether the owner hears Changed. ----
    // Paste and Enter in a multi-line field: line breaks prepared for the field's kind, then the
    // selection replaced. Always an edit, even of nothing.
    bool insert_text(std::string_view text);
    // Backspace and Delete (by_word with Ctrl); nothing at the edge of the text.
    bool delete_at_cursor(bool forward, bool by_word);
    bool delete_range(size_t start, size_t end);

    // ---- Caret motions; no event. ----
    // Without extend the anchor goes; with it an anchor is set at the old caret unless one is set.
    void move_to(size_t target, bool extend);
    void select_all();

    // Runs one command of the key table.
    EditOutcome apply(const KeyCommand& command, const ClipboardAccess& clipboard);

    // ---- The platform's text-input protocol, in UTF-16 code units. ----
    Utf16Selection selected_range_utf16() const;
    std::optional<Range> marked_range_utf16() const;
    // The text of a range; `adjusted` receives the range actually used (moved to whole characters).
    std::string text_for_range(Range utf16, Range* adjusted = nullptr) const;
    // Commit: replaces the range (else the composition, else the selection) with the text, which a
    // single-line field takes on one line. Always an edit.
    bool replace_text_in_range(std::optional<Range> utf16, std::string_view text);
    // Composition update: replaces like the commit but keeps the text unchanged and marks it; the
    // caret goes to the end of selected (UTF-16 within the new text) or of the new text.
    bool replace_and_mark_text_in_range(std::optional<Range> utf16, std::string_view text,
                                        std::optional<Range> selected_utf16);
    // Ends the composition; its text stays.
    void unmark_text();
    // Drops the composition's text (the input method replaces it whole); no edit by itself.
    void remove_marked_text();
    // Sets the selection from UTF-16 offsets (anchor, caret), as an input method may.
    void set_selection_utf16(size_t anchor_utf16, size_t cursor_utf16);

private:
    // Replaces [start, end) with the text, caret at the end of the inserted text, no anchor and
    // no composition. Returns the inserted length (ill-formed UTF-8 is repaired on the way in).
    size_t replace(size_t start, size_t end, std::string_view with);
    Range range_for_replacement(std::optional<Range> utf16) const;
    Range to_bytes(Range utf16) const;

    std::string text_;
    bool multi_line_;
    size_t cursor_ = 0;
    std::optional<size_t> anchor_;
    std::optional<Range> marked_;
    uint64_t revision_ = 0;
};

}  // namespace korvix::text_input
