// Paste folding and bracketing, typed text, control-character removal.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "terminal/input_paste.h"

namespace korvix::input {
namespace {

const std::string kStart = "\x1b[200~";
const std::string kEnd = "\x1b[201~";

InputModes bracketed(bool on) {
    InputModes m;
    m.bracketed_paste = on;
    return m;
}

TEST(InputPaste, FoldsLineEndings) {
    const std::pair<std::string, std::string> rows[] = {
        {"a\r\nb\nc", "a\rb\rc"}, {"a\rb", "a\rb"},  // a lone CR stays
        {"\n\r\n", "\r\r"},       {"\r\r\n", "\r\r"}, {"\n\n", "\r\r"}, {"x\r", "x\r"}, {"", ""},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(fold_line_endings(in), out);
}

TEST(InputPaste, BracketsOnlyWhenTheShellAskedForIt) {
    EXPECT_EQ(paste_bytes("a\r\nb\nc", bracketed(false)), "a\rb\rc");
    EXPECT_EQ(paste_bytes("a\r\nb\nc", bracketed(true)), kStart + "a\rb\rc" + kEnd);
    EXPECT_EQ(paste_bytes("", bracketed(true)), "");
    EXPECT_EQ(paste_bytes("", bracketed(false)), "");
    // Without brackets the text goes as it is, end mark included.
    EXPECT_EQ(paste_bytes("a" + kEnd + "b", bracketed(false)), "a" + kEnd + "b");
    EXPECT_EQ(paste_bytes("a" + kEnd + "b", bracketed(true)), kStart + "ab" + kEnd);
}

TEST(InputPaste, CraftedTextCannotEndTheBracketEarly) {
    // One removal pass would leave ESC[201~ behind and run what follows as typed commands.
    const std::string crafted = "\x1b[20" + kEnd + "1~rm -rf ~\n";
    EXPECT_EQ(paste_bytes(crafted, bracketed(true)), kStart + "rm -rf ~\r" + kEnd);

    // Nested several levels deep.
    std::string nested = kEnd;
    for (int i = 0; i < 5; ++i) nested = "\x1b[2" + nested + "01~";
    EXPECT_EQ(paste_bytes("echo " + nested + "; id\n", bracketed(true)), kStart + "echo ; id\r" + kEnd);

    // Folding keeps the CR, so it never joins the pieces of a mark.
    EXPECT_EQ(paste_bytes("\x1b[201\r\n~x", bracketed(true)), kStart + "\x1b[201\r~x" + kEnd);
}

// Removes marks one at a time until none is left: slow, but obviously right.
std::string remove_marks_slowly(std::string s) {
    for (auto p = s.find(kEnd); p != std::string::npos; p = s.find(kEnd)) s.erase(p, kEnd.size());
    return s;
}

TEST(InputPaste, EndMarkRemovalMatchesRepeatedRemoval) {
    std::mt19937 rng(20240611);
    const std::string alphabet = "\x1b[201~x";
    for (int round = 0; round < 3000; ++round) {
        std::string s;
        const int len = static_cast<int>(rng() % 40);
        for (int i = 0; i < len; ++i) {
            // Mostly pieces of the mark, so that marks form often.
            if (rng() % 3 == 0) {
                s += kEnd.substr(0, 1 + rng() % kEnd.size());
            } else {
                s += alphabet[rng() % alphabet.size()];
            }
        }
        const std::string got = remove_paste_end_marks(s);
        ASSERT_EQ(got, remove_marks_slowly(s)) << testing::PrintToString(s);
        ASSERT_EQ(got.find(kEnd), std::string::npos);
    }
}

TEST(InputTypedText, FoldedAndNeverBracketed) {
    EXPECT_EQ(typed_text_bytes("a\nb"), "a\rb");
    EXPECT_EQ(typed_text_bytes("x\r\n"), "x\r");
    EXPECT_EQ(typed_text_bytes("\xe6\x97\xa5\xe6\x9c\xac"), "\xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_EQ(typed_text_bytes(""), "");
}

TEST(InputControlChars, RemovesC0DelAndC1Only) {
    EXPECT_EQ(strip_control_chars("a\tb\x7f c\xc2\x85"
                                  "d\xc2\xa0"
                                  "e\x1b[1m"),
              "ab cd\xc2\xa0"
              "e[1m");
    EXPECT_EQ(strip_control_chars("\xc2\x9f\xc2\xa1"), "\xc2\xa1");            // U+009F goes, U+00A1 stays
    EXPECT_EQ(strip_control_chars("\xf0\x9f\x98\x80!"), "\xf0\x9f\x98\x80!");  // emoji stay
    EXPECT_EQ(strip_control_chars("a\xff"
                                  "b"),
              "a\xef\xbf\xbd"
              "b");  // ill-formed byte
    EXPECT_EQ(strip_control_chars("\r\n\x01"), "");
}

TEST(InputControlChars, ClipboardQueryTakesTheFirstLine) {
    const std::pair<std::string, std::string> rows[] = {
        {"foo\r\nbar", "foo"},    {"foo\nbar", "foo"},
        {"a\tb", "ab"},           {"only\rone\rline", "onlyoneline"},
        {"\nsecond", ""},         {"", ""},
        {"x\x1b[31my", "x[31my"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(clipboard_query_text(in), out) << in;
}

}  // namespace
}  // namespace korvix::input
