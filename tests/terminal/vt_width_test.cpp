// Character widths agree with the C library's wcwidth, which shells use to place the cursor.
#include <gtest/gtest.h>

#include "terminal/vt/width.h"

#ifdef __linux__
#include <gnu/libc-version.h>

#include <clocale>
#include <cwchar>
#include <string>
#endif

namespace korvix::vt {
namespace {

TEST(CharWidth, KnownCharacters) {
    EXPECT_EQ(char_width(U'a'), 1);
    EXPECT_EQ(char_width(U'\u00e9'), 1);
    EXPECT_EQ(char_width(U'\u0301'), 0);      // combining acute
    EXPECT_EQ(char_width(U'\u200d'), 0);      // zero width joiner
    EXPECT_EQ(char_width(U'\ufe0f'), 0);      // variation selector 16
    EXPECT_EQ(char_width(U'\u4e2d'), 2);      // CJK
    EXPECT_EQ(char_width(U'\U0001F600'), 2);  // emoji
    EXPECT_EQ(char_width(U'\u2502'), 1);      // box drawing
    EXPECT_EQ(char_width(U'\uFFFD'), 1);
    EXPECT_EQ(char_width(U'\U000E0001'), 0);  // language tag
}

#ifdef __linux__
TEST(CharWidth, MatchesGlibcWcwidth) {
    // The override table was taken from glibc 2.36 (Debian 12); other versions moved a few widths.
    if (std::string(gnu_get_libc_version()) != "2.36") GTEST_SKIP() << "widths recorded for glibc 2.36";
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    size_t differences = 0;
    char32_t first_bad = 0;
    for (char32_t cp = 0x20; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        int w = ::wcwidth(static_cast<wchar_t>(cp));
        if (w < 0) continue;  // controls and unassigned: the C library has no opinion
        if (w != char_width(cp) && differences++ == 0) first_bad = cp;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(differences, 0u) << "first at U+" << std::hex << static_cast<uint32_t>(first_bad);
}
#endif

}  // namespace
}  // namespace korvix::vt
