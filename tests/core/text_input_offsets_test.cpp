/*
 * Checks the offset functions the text fields build on: line starts and ends, grapheme and word
 * motions, vertical moves, the white-space test, UTF-8 to UTF-16 offset conversions, line-break
 * rewriting for the two field kinds, and the handling of invalid UTF-8. Motion cases are written
 * as a text with one '|'; at() splits each into the text and a byte offset, and every case checks
 * that its function maps the start offset to the expected one on the same text.
 */
#include "text_input/text_offsets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvix::text_input {
namespace {

// "ab|cd" is the text "abcd" with the offset 2.
struct Marked {
    std::string text;
    size_t offset;
};
// The bar's index is also the byte offset in the text once the bar is removed, since everything
// before it is kept.
Marked at(std::string_view marked) {
    const size_t bar = marked.find('|');
    EXPECT_NE(bar, std::string_view::npos) << marked;
    std::string text(marked.substr(0, bar));
    text += marked.substr(bar + 1);
    return {text, bar};
}

using OffsetFn = size_t (*)(std::string_view, size_t);
// up and down wrap vertical_move_target with its direction flag, true meaning up, so they fit
// OffsetFn beside the other motions.
size_t up(std::string_view t, size_t o) { return vertical_move_target(t, o, true); }
size_t down(std::string_view t, size_t o) { return vertical_move_target(t, o, false); }

struct MotionCase {
    const char* what;
    OffsetFn fn;
    const char* from;  // the text with the start offset marked by '|'
    const char* to;    // the same text with the expected offset marked
};

TEST(TextOffsets, MotionsLandOnTheRightBoundary) {
    // U+0301 combining acute, U+1F44D U+1F3FD thumbs up with a skin tone, U+1F1E9 U+1F1EA and
    // U+1F1EB U+1F1F7 two flags, U+1F468 ZWJ U+1F469 ZWJ U+1F467 a family, U+00A0 no-break space,
    // U+3000 ideographic space.
    const std::vector<MotionCase> cases = {
        {"line start, middle line", text_line_start, "ab\ncd|e\nf", "ab\n|cde\nf"},
        {"line start, first line", text_line_start, "ab|c", "|abc"},
        {"line start, just after a line break", text_line_start, "ab\n|cd", "ab\n|cd"},
        {"line end, middle line", text_line_end, "ab\nc|de\nf", "ab\ncde|\nf"},
        {"line end, on the line break", text_line_end, "ab|\ncd", "ab|\ncd"},
        {"line end, last line", text_line_end, "ab\nc|d", "ab\ncd|"},

        {"next grapheme, ascii", next_grapheme_boundary, "|ab", "a|b"},
        {"next grapheme, at the end", next_grapheme_boundary, "ab|", "ab|"},
        {"next grapheme, combining mark", next_grapheme_boundary, "|e\u0301x", "e\u0301|x"},
        {"next grapheme, skin tone", next_grapheme_boundary, "|\U0001F44D\U0001F3FDx", "\U0001F44D\U0001F3FD|x"},
        {"next grapheme, flags pair up", next_grapheme_boundary, "|\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7",
         "\U0001F1E9\U0001F1EA|\U0001F1EB\U0001F1F7"},
        {"next grapheme, zwj family", next_grapheme_boundary, "|\U0001F468\u200D\U0001F469\u200D\U0001F467!",
         "\U0001F468\u200D\U0001F469\u200D\U0001F467|!"},
        {"next grapheme, crlf is one cluster", next_grapheme_boundary, "a|\r\nb", "a\r\n|b"},
        {"prev grapheme, at the start", prev_grapheme_boundary, "|ab", "|ab"},
        {"prev grapheme, combining mark", prev_grapheme_boundary, "xe\u0301|", "x|e\u0301"},
        {"prev grapheme, skin tone", prev_grapheme_boundary, "a\U0001F44D\U0001F3FD|", "a|\U0001F44D\U0001F3FD"},
        {"prev grapheme, second flag", prev_grapheme_boundary, "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7|",
         "\U0001F1E9\U0001F1EA|\U0001F1EB\U0001F1F7"},
        {"prev grapheme, flags after a line break", prev_grapheme_boundary,
         "\U0001F1E9\n\U0001F1EA\U0001F1EB\U0001F1F7|", "\U0001F1E9\n\U0001F1EA\U0001F1EB|\U0001F1F7"},
        {"prev grapheme, the line break itself", prev_grapheme_boundary, "ab\n|cd", "ab|\ncd"},
        {"prev grapheme, crlf as one", prev_grapheme_boundary, "a\r\n|b", "a|\r\nb"},

        {"next word end, from a space", next_word_end, "foo| bar baz", "foo bar| baz"},
        {"next word end, inside a word", next_word_end, "f|oo bar", "foo| bar"},
        {"next word end, punctuation is a word", next_word_end, "|a.b,c d", "a.b,c| d"},
        {"next word end, no-break space separates", next_word_end, "|a\u00A0b", "a|\u00A0b"},
        {"next word end, only spaces left", next_word_end, "a|  ", "a  |"},
        {"prev word start, trailing spaces", prev_word_start, "foo bar  |", "foo |bar  "},
        {"prev word start, inside a word", prev_word_start, "foo ba|r", "foo |bar"},
        {"prev word start, first word", prev_word_start, "foo|", "|foo"},
        {"prev word start, ideographic space", prev_word_start, "\u65E5\u3000\u672C\u8A9E|",
         "\u65E5\u3000|\u672C\u8A9E"},
        {"prev word start, a line break is white space", prev_word_start, "ab\ncd|", "ab\n|cd"},

        {"up from the first line goes to the start", up, "ab|c\nde", "|abc\nde"},
        {"down from the last line goes to the end", down, "abc\nd|e", "abc\nde|"},
        {"down keeps the column in characters", down, "ab|\nh\u00E9llo", "ab\nh\u00E9|llo"},
        {"down stops at a shorter line's end", down, "h\u00E9l|lo\nab", "h\u00E9llo\nab|"},
        {"up keeps the column", up, "abcd\nxy|z", "ab|cd\nxyz"},
        {"up onto an empty line", up, "\nab|", "|\nab"},
        {"down onto an empty last line", down, "a|b\n", "ab\n|"},
    };
    for (const MotionCase& c : cases) {
        const Marked from = at(c.from), to = at(c.to);
        // ASSERT_EQ returns from the test, so a case whose two texts differ stops the loop rather
        // than comparing offsets in different texts.
        ASSERT_EQ(from.text, to.text) << c.what;
        EXPECT_EQ(c.fn(from.text, from.offset), to.offset) << c.what;
    }
}

TEST(TextOffsets, WhiteSpaceIsTheUnicodeProperty) {
    // Each value must count as white space; failures print it in hex.
    for (char32_t c :
         {0x09u, 0x0Du, 0x20u, 0x85u, 0xA0u, 0x1680u, 0x2000u, 0x200Au, 0x2028u, 0x2029u, 0x202Fu, 0x205Fu, 0x3000u})
        EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<uint32_t>(c);
    // None of these may count as white space, including values next to ones in the list above.
    for (char32_t c : {0x08u, 0x0Eu, 0x21u, 0x2Eu, 0x200Bu, 0x200Du, 0xFEFFu, 0x180Eu})
        EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<uint32_t>(c);
}

TEST(TextOffsets, Utf16ConversionsCountSurrogatePairsAndMoveForwardInsideThem) {
    const std::string text = "a\U0001F600b\u00E9";  // bytes: a 0, emoji 1..5, b 5, é 6..8
    struct Case {
        size_t byte, utf16;
    };
    // The emoji is 4 bytes but 2 units, so byte 5 maps to 3; é is 2 bytes and 1 unit, so the end,
    // byte 8, maps to 5.
    for (const Case& c : std::vector<Case>{{0, 0}, {1, 1}, {5, 3}, {6, 4}, {8, 5}})
        EXPECT_EQ(byte_to_utf16(text, c.byte), c.utf16) << "byte " << c.byte;
    struct Back {
        size_t utf16, byte;
    };
    // 2 lies inside the surrogate pair: forward to the emoji's end; past the text: its length.
    for (const Back& c : std::vector<Back>{{0, 0}, {1, 1}, {2, 5}, {3, 5}, {4, 6}, {5, 8}, {99, 8}})
        EXPECT_EQ(utf16_to_byte(text, c.utf16), c.byte) << "utf16 " << c.utf16;
    // 1 + 2 + 1 + 1 units.
    EXPECT_EQ(utf16_length(text), 5u);
}

TEST(TextOffsets, LineBreaksForOneLineAndForManyLines) {
    // Each byte of a line break becomes one space, so "\r\n" turns into two spaces and the byte
    // length stays 8.
    EXPECT_EQ(to_single_line("a\r\nb\nc\rd"), "a  b c d");
    // Only "\r\n" pairs are folded to "\n"; a lone "\r" or "\n" is kept.
    EXPECT_EQ(fold_crlf("a\r\nb\rc\n"), "a\nb\rc\n");
}

TEST(TextOffsets, DamagedBytesAreSteppedOverOneByOne) {
    const std::string text = "a\xFF\xC3z";  // a stray byte and a truncated sequence
    // Offset 1 is the stray byte; the next boundary is one byte on.
    EXPECT_EQ(next_grapheme_boundary(text, 1), 2u);
    // Stepping back from 'z' stops before the truncated lead byte, which counts as its own
    // cluster.
    EXPECT_EQ(prev_grapheme_boundary(text, 3), 2u);
    // Each invalid byte counts as one unit, so units and bytes agree here: 1 + 1 + 1 = 3.
    EXPECT_EQ(utf16_to_byte(text, 3), 3u);
    // Offset 2 lies inside é, which spans bytes 1..3, so it floors back to 1.
    EXPECT_EQ(floor_char_boundary("a\u00E9", 2), 1u);
}

}  // namespace
}  // namespace korvix::text_input
