/*
 * Checks the field's edit model by writing each state as a short string, parsing it into an
 * EditModel, driving it with key presses through key_command and apply, and printing the result
 * back in the same notation for comparison. Clipboard reads and writes go to an optional string
 * kept with each run, so a case sets its starting value and checks its final one. Further tests
 * cover construction, commands the field leaves alone, the UTF-16 offsets given to an input
 * method, and compositions with their commit.
 */
#include "text_input/edit_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvix::text_input {
namespace {

// Field states are written with '^' for the anchor and '|' for the caret: "a^bc|" is the text
// "abc" with the anchor at 1 and the caret at 3.
EditModel parse(std::string_view state, bool multi_line) {
    // The text collects every character except the two markers. Each marker records the text's
    // length where it appears, which makes it a byte offset into the final text: "a^bc|" gives
    // anchor 1 and caret 3.
    std::string text;
    std::optional<size_t> anchor, caret;
    for (char ch : state) {
        if (ch == '^')
            anchor = text.size();
        else if (ch == '|')
            caret = text.size();
        else
            text += ch;
    }
    // The third argument is false here; the construction test shows that true selects the whole
    // text.
    EditModel m(text, multi_line, false);
    // Every state string must contain '|'; on failure the message shows the string.
    EXPECT_TRUE(caret.has_value()) << state;
    // The anchor is placed by a plain move and the caret by an extending move, which keeps the
    // anchor where it is. This order yields reversed selections such as "a|bc^d" as well as
    // empty-selection anchors such as "^|ab", where the anchor equals the caret.
    if (anchor) {
        m.move_to(*anchor, false);
        m.move_to(*caret, true);
    } else {
        // Without '^' only a plain move is made, so no anchor is printed back for the state.
        m.move_to(*caret, false);
    }
    return m;
}

// Inverse of parse: for each offset from 0 up to and including the text's length it writes '^'
// before '|' when both sit there, then the byte at that offset, so markers after the last
// character still appear. An absent anchor never equals i, so no '^' is written.
std::string show(const EditModel& m) {
    std::string out;
    for (size_t i = 0; i <= m.text().size(); ++i) {
        if (m.anchor() == i) out += '^';
        if (m.cursor() == i) out += '|';
        if (i < m.text().size()) out += m.text()[i];
    }
    return out;
}

// Builds a press with no text, so key_command decides from key and modifiers alone; meta is always
// left off.
KeyPress key(EditKey k, std::string_view mods = "") {
    KeyPress p;
    p.key = k;
    p.mods.ctrl = mods.find("ctrl") != std::string_view::npos;
    p.mods.shift = mods.find("shift") != std::string_view::npos;
    p.mods.alt = mods.find("alt") != std::string_view::npos;
    return p;
}
// A press carrying only typed text; the key keeps KeyPress's default value.
KeyPress typed(std::string text) {
    KeyPress p;
    p.text = std::move(text);
    return p;
}

// Runs keys through the key table and the model, as the widget does; what the owner hears is
// written as C (Changed), S (Submit), X (Cancel) and T (Tab).
struct Heard {
    // Letters are appended in order for each outcome: 'C' when the text changed, then the signal's
    // letter, so a press that did both would add 'C' first.
    std::string heard;
    // The clipboard's contents as read and written through ClipboardAccess during the run; nullopt
    // means it holds no text.
    std::optional<std::string> clipboard;
};
// Each press is mapped with the model's own multi_line, so a case's field kind decides both the
// table entry and the edit. The lambdas capture run by reference, and run lives until it is
// returned after the loop.
Heard press_all(EditModel& m, const std::vector<KeyPress>& keys, std::optional<std::string> clipboard) {
    // The clipboard is moved into run before the access callbacks are built, so the first read
    // sees the case's starting value.
    Heard run{{}, std::move(clipboard)};
    ClipboardAccess access{[&run] { return run.clipboard; }, [&run](const std::string& t) { run.clipboard = t; }};
    for (const KeyPress& k : keys) {
        const EditOutcome out = m.apply(key_command(k, m.multi_line()), access);
        if (out.changed) run.heard += 'C';
        switch (out.signal) {
            case FieldSignal::Submit: run.heard += 'S'; break;
            case FieldSignal::Cancel: run.heard += 'X'; break;
            case FieldSignal::Tab: run.heard += 'T'; break;
            case FieldSignal::None: break;
        }
    }
    return run;
}

// clipboard_before and clipboard_after default to nullopt, a clipboard with no text; the final
// value is compared in every case, so a copy into an empty clipboard is written as nullopt then
// "ab".
struct KeyCase {
    const char* what;
    bool multi_line;
    std::string before;
    std::vector<KeyPress> keys;
    std::string after;
    const char* heard;
    std::optional<std::string> clipboard_before = std::nullopt;
    std::optional<std::string> clipboard_after = std::nullopt;
};

TEST(TextInputModel, KeysEditMoveAndSignal) {
    // A thumbs-up with a skin tone: two code points, eight UTF-8 bytes, one grapheme cluster, so
    // backspace and left must cross all eight bytes at once.
    const std::string thumbs = "\U0001F44D\U0001F3FD";
    const std::vector<KeyCase> cases = {
        {"select all then backspace empties the field once",
         false,
         "ab|",
         {key(EditKey::A, "ctrl"), key(EditKey::Backspace)},
         "|",
         "C"},
        {"backspace at the start does nothing", false, "|ab", {key(EditKey::Backspace)}, "|ab", ""},
        {"delete at the end does nothing", false, "ab|", {key(EditKey::Delete)}, "ab|", ""},
        {"an empty-selection anchor survives an edge backspace", false, "^|ab", {key(EditKey::Backspace)}, "^|ab", ""},
        {"backspace removes a whole emoji cluster", false, "a" + thumbs + "|", {key(EditKey::Backspace)}, "a|", "C"},
        {"delete removes a base letter with its mark", false, "|e\u0301x", {key(EditKey::Delete)}, "|x", "C"},
        {"ctrl+backspace after trailing spaces", false, "foo bar  |", {key(EditKey::Backspace, "ctrl")}, "foo |", "C"},
        {"ctrl+delete to the word's end", false, "foo| bar", {key(EditKey::Delete, "ctrl")}, "foo|", "C"},
        {"backspace removes the selection", false, "a^bc|d", {key(EditKey::Backspace)}, "a|d", "C"},
        {"delete removes a reversed selection", false, "a|bc^d", {key(EditKey::Delete)}, "a|d", "C"},
        {"typing replaces the selection", false, "^abc|", {typed("x"), typed("y")}, "xy|", "CC"},

        {"left ends a selection at its start", false, "a^bcd|e", {key(EditKey::Left)}, "a|bcde", ""},
        {"right ends a selection at its end", false, "a|bcd^e", {key(EditKey::Right)}, "abcd|e", ""},
        {"left with an empty-selection anchor does not move", false, "ab^|c", {key(EditKey::Left)}, "ab|c", ""},
        {"shift+left grows from the existing anchor", false, "a^bc|d", {key(EditKey::Left, "shift")}, "a^b|cd", ""},
        {"shift+left sets the anchor at the old caret", false, "ab|c", {key(EditKey::Left, "shift")}, "a|b^c", ""},
        {"left steps over a cluster", false, "a" + thumbs + "|", {key(EditKey::Left)}, "a|" + thumbs, ""},
        {"ctrl+left and ctrl+right by words",
         false,
         "foo ba|r baz",
         {key(EditKey::Left, "ctrl"), key(EditKey::Left, "ctrl"), key(EditKey::Right, "ctrl")},
         "foo| bar baz",
         ""},
        {"ctrl+shift+right selects to the word end",
         false,
         "|foo bar",
         {key(EditKey::Right, "ctrl+shift")},
         "^foo| bar",
         ""},
        {"ctrl+left with a selection moves by word, not to the edge",
         false,
         "foo b^ar|",
         {key(EditKey::Left, "ctrl")},
         "foo |bar",
         ""},
        {"home and end in one line", false, "ab|c", {key(EditKey::Home), key(EditKey::End, "shift")}, "^abc|", ""},
        {"home and end stay on the caret's line",
         true,
         "ab\ncd|e\nf",
         {key(EditKey::Home), key(EditKey::End)},
         "ab\ncde|\nf",
         ""},
        {"up on the first line goes to the start", true, "ab|c\nd", {key(EditKey::Up)}, "|abc\nd", ""},
        {"down on the last line goes to the end", true, "abc\n|d", {key(EditKey::Down)}, "abc\nd|", ""},
        {"shift+down selects to the same column", true, "a|bc\ndef", {key(EditKey::Down, "shift")}, "a^bc\nd|ef", ""},

        {"enter in one line submits", false, "ab|", {key(EditKey::Enter)}, "ab|", "S"},
        {"enter in many lines breaks the line", true, "ab|", {key(EditKey::Enter)}, "ab\n|", "C"},
        {"shift+enter still breaks the line", true, "a|b", {key(EditKey::Enter, "shift")}, "a\n|b", "C"},
        {"ctrl+enter submits in many lines", true, "ab|", {key(EditKey::Enter, "ctrl")}, "ab|", "S"},
        {"escape cancels", false, "^ab|", {key(EditKey::Escape)}, "^ab|", "X"},
        {"tab reports and inserts nothing", true, "ab|", {key(EditKey::Tab)}, "ab|", "T"},

        {"copy keeps the text", false, "^ab|c", {key(EditKey::C, "ctrl")}, "^ab|c", "", std::nullopt, "ab"},
        {"copy without a selection leaves the clipboard",
         false,
         "ab|c",
         {key(EditKey::C, "ctrl")},
         "ab|c",
         "",
         "old",
         "old"},
        {"cut moves the selection out", false, "a^bc|d", {key(EditKey::X, "ctrl")}, "a|d", "C", std::nullopt, "bc"},
        {"cut without a selection does nothing", false, "ab^|c", {key(EditKey::X, "ctrl")}, "ab^|c", "", "old", "old"},
        {"paste without clipboard text does nothing", false, "ab|", {key(EditKey::V, "ctrl")}, "ab|", ""},
        {"paste replaces the selection", false, "^ab|c", {key(EditKey::V, "ctrl")}, "xy|c", "C", "xy", "xy"},
        {"paste takes line breaks to spaces in one line",
         false,
         "|",
         {key(EditKey::V, "ctrl")},
         "a  b|",
         "C",
         "a\r\nb",
         "a\r\nb"},
        {"paste folds crlf in many lines",
         true,
         "|",
         {key(EditKey::V, "ctrl")},
         "a\nb\rc|",
         "C",
         "a\r\nb\rc",
         "a\r\nb\rc"},
        {"paste of an empty text is still an edit", false, "ab|", {key(EditKey::V, "ctrl")}, "ab|", "C", "", ""},
    };
    // Each case gets a fresh model and clipboard, so nothing carries from one case into the next.
    for (const KeyCase& c : cases) {
        EditModel m = parse(c.before, c.multi_line);
        const Heard run = press_all(m, c.keys, c.clipboard_before);
        EXPECT_EQ(show(m), c.after) << c.what;
        EXPECT_EQ(run.heard, c.heard) << c.what;
        EXPECT_EQ(run.clipboard, c.clipboard_after) << c.what;
    }
}

// With true as the third argument the whole text is selected and the caret sits at its end; an
// empty text gets no anchor at all.
TEST(TextInputModel, ConstructionKeepsTheTextAndSelectsOnlyWhatExists) {
    const EditModel empty("", false, true);
    EXPECT_FALSE(empty.anchor().has_value());
    EXPECT_EQ(empty.cursor(), 0u);

    const EditModel named("Work", false, true);
    EXPECT_EQ(named.selection(), (Range{0, 4}));
    EXPECT_EQ(named.cursor(), 4u);
    EXPECT_EQ(named.selected_text(), "Work");

    // Stored unchanged, even a line break in a one-line field.
    EXPECT_EQ(EditModel("a\nb", false, false).text(), "a\nb");
    // A damaged text is repaired so offsets cannot split a character.
    EXPECT_EQ(EditModel("a\xFF", false, false).text(), "a\uFFFD");

    // set_text leaves the caret at the new end and no anchor, even though the old text was fully
    // selected.
    EditModel m("abc", false, true);
    m.set_text("xy");
    EXPECT_EQ(show(m), "xy|");
}

TEST(TextInputModel, UnhandledCommandsAreNotTheFieldsAndChangeNothing) {
    EditModel m = parse("a^b|", false);
    // The revision is kept to show that an unhandled command leaves the model untouched, not
    // merely the same text.
    const uint64_t rev = m.revision();
    // Up in a one-line field maps to Unhandled, and apply runs with an empty ClipboardAccess.
    const EditOutcome out = m.apply(key_command(key(EditKey::Up), false), {});
    EXPECT_FALSE(out.handled);
    EXPECT_EQ(show(m), "a^b|");
    EXPECT_EQ(m.revision(), rev);
    // Clipboard commands with nothing to do are still the field's keys.
    EXPECT_TRUE(m.apply(key_command(key(EditKey::V, "ctrl"), false), {}).handled);
}

// ---- The input-method protocol ----

TEST(TextInputModel, ProtocolAnswersInUtf16) {
    // Bytes: 'a' at 0, the emoji 1..5, 'b' at 5. In UTF-16 the length is 1 + 2 + 1 = 4, so {4, 4}
    // is a caret at the end.
    EditModel m("a\U0001F600b", false, false);  // the emoji: 4 bytes, 2 UTF-16 units
    // The flag is false here; r below shows it true when the caret sits at the range's start.
    EXPECT_EQ(m.selected_range_utf16(), (Utf16Selection{{4, 4}, false}));
    EXPECT_FALSE(m.marked_range_utf16().has_value());

    // {1, 2} ends inside the emoji's surrogate pair, so the end is widened to 3 and the whole
    // emoji returned; adjusted reports the range used.
    Range adjusted;
    EXPECT_EQ(m.text_for_range({1, 2}, &adjusted), "\U0001F600");
    EXPECT_EQ(adjusted, (Range{1, 3}));
    // A range starting at the end is clamped to the text, here to the empty {4, 4}.
    EXPECT_EQ(m.text_for_range({4, 9}, &adjusted), "");
    EXPECT_EQ(adjusted, (Range{4, 4}));
    // The adjusted-range pointer may be left out.
    EXPECT_EQ(m.text_for_range({0, 4}), "a\U0001F600b");

    // Anchor and caret start at 3; extending to 0 gives the reversed selection {0, 3} with the
    // flag set.
    EditModel r = parse("abc^|", false);
    r.move_to(0, true);
    EXPECT_EQ(r.selected_range_utf16(), (Utf16Selection{{0, 3}, true}));
    // On ASCII text UTF-16 units equal bytes, so anchor 1 and caret 2 read back as "a^b|c".
    r.set_selection_utf16(1, 2);
    EXPECT_EQ(show(r), "a^b|c");
}

TEST(TextInputModel, CompositionTurnsIntoCommittedText) {
    EditModel m = parse("x|y", false);
    // With no replacement range the composition goes at the caret. The last argument is the caret
    // inside the composed text in UTF-16 units: {1, 1} after "n", then {2, 2} after "ni", giving
    // byte 3 overall.
    m.replace_and_mark_text_in_range(std::nullopt, "n", Range{1, 1});
    m.replace_and_mark_text_in_range(std::nullopt, "ni", Range{2, 2});
    EXPECT_EQ(show(m), "xni|y");
    EXPECT_EQ(m.marked(), (Range{1, 3}));
    // The new text replaces the old composition. Unit 1 lies after the one-unit character, which
    // is 3 bytes, so the caret lands at byte 1 + 3 = 4 and the marked range is {1, 4} in bytes.
    m.replace_and_mark_text_in_range(std::nullopt, "\u4F60", Range{1, 1});  // 3 bytes, 1 unit
    EXPECT_EQ(m.text(), "x\u4F60y");
    EXPECT_EQ(m.marked(), (Range{1, 4}));
    EXPECT_EQ(m.marked_range_utf16(), (Range{1, 2}));
    EXPECT_EQ(m.cursor(), 4u);

    // The commit with no range replaces the composition and ends it.
    EXPECT_TRUE(m.replace_text_in_range(std::nullopt, "\u4F60"));
    // The commit replaces the marked bytes {1, 4} with the same text and leaves the caret after
    // it.
    EXPECT_EQ(show(m), "x\u4F60|y");
    EXPECT_FALSE(m.marked().has_value());
}

TEST(TextInputModel, CompositionEdges) {
    // An empty composition text removes the old composition and leaves none.
    EditModel m = parse("a|b", false);
    // With no caret range given, the caret is placed at the composition's end.
    m.replace_and_mark_text_in_range(std::nullopt, "zz", std::nullopt);
    EXPECT_EQ(show(m), "azz|b");
    // The empty text replaces "zz" and leaves nothing marked.
    m.replace_and_mark_text_in_range(std::nullopt, "", std::nullopt);
    EXPECT_EQ(show(m), "a|b");
    EXPECT_FALSE(m.marked().has_value());

    // The caret inside the composition is placed by the forward rule: inside the emoji's pair
    // it moves to the emoji's end.
    m.replace_and_mark_text_in_range(std::nullopt, "\U0001F600q", Range{1, 1});
    // Unit 1 falls between the emoji's two surrogates, so the caret moves forward to byte 1 + 4 =
    // 5; the marked range spans the emoji's four bytes plus 'q'.
    EXPECT_EQ(m.cursor(), 1u + 4u);
    EXPECT_EQ(m.marked(), (Range{1, 6}));

    // A composition replaces the selection; unmark keeps its text.
    EditModel s = parse("^ab|c", false);
    // The selected "ab" (bytes 0..2) is replaced by the composition.
    s.replace_and_mark_text_in_range(std::nullopt, "k", std::nullopt);
    EXPECT_EQ(show(s), "k|c");
    // Unmarking ends the composition but keeps its text and the caret.
    s.unmark_text();
    EXPECT_EQ(show(s), "k|c");
    EXPECT_FALSE(s.marked().has_value());

    // An explicit range wins over the composition and the selection.
    EditModel r = parse("^abcd|", false);
    // On ASCII text {1, 3} covers "bc"; it is replaced even though the selection spans the whole
    // text, and the caret ends after "X".
    r.replace_text_in_range(Range{1, 3}, "X");
    EXPECT_EQ(show(r), "aX|d");

    // remove_marked_text drops only the composition.
    EditModel d = parse("a|b", false);
    d.replace_and_mark_text_in_range(std::nullopt, "mm", std::nullopt);
    // The marked "mm" is removed and the caret returns to where the composition began.
    d.remove_marked_text();
    EXPECT_EQ(show(d), "a|b");
}

TEST(TextInputModel, CommitTakesLineBreaksByFieldKind) {
    // In a one-line field a committed "\n" becomes a space.
    EditModel one = parse("a|b", false);
    one.replace_text_in_range(std::nullopt, "x\ny");
    EXPECT_EQ(show(one), "ax y|b");
    // Unlike paste, a commit keeps "\r\n" in a multi-line field.
    EditModel many = parse("a|b", true);
    // Paste would fold "\r\n" to "\n" here, while a commit leaves it.
    many.replace_text_in_range(std::nullopt, "x\r\ny");
    EXPECT_EQ(show(many), "ax\r\ny|b");
    // A composition is taken unchanged in either kind.
    EditModel comp = parse("|", false);
    // Composed text keeps its line break even in a one-line field.
    comp.replace_and_mark_text_in_range(std::nullopt, "p\nq", std::nullopt);
    EXPECT_EQ(comp.text(), "p\nq");
}

}  // namespace
}  // namespace korvix::text_input
