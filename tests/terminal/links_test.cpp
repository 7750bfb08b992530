// Link detection in terminal output and what a click on a link may open.
#include "terminal/links.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/detached.h"
#include "util/utf8.h"
#include "vt_test_util.h"

namespace korvix {
namespace {

using vt::GridPoint;
using vt::testing::Emu;

// Decodes UTF-8 into code points with utf8::decode_at, moving on by each decoded length. find_urls
// takes code-point indices, not byte offsets.
std::u32string u32(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const utf8::Decoded d = utf8::decode_at(s, i);
        out.push_back(d.cp);
        i += d.len;
    }
    return out;
}

// ---- find_urls

struct UrlCase {
    const char* text;
    // Matched with std::string::find, so the first occurrence in text is used.
    const char* at;   // the target is the first character of this piece of the text
    const char* url;  // nullptr: no link
};

TEST(FindUrls, Table) {
    const UrlCase cases[] = {
        {"see https://a.b/c. next", "c.", "https://a.b/c"},
        {"see https://a.b/c. next", ". next", nullptr},  // the trimmed full stop is no link
        {"(https://a.b/x)", "x)", "https://a.b/x"},
        {"https://en.wiki/Foo_(bar) and", "Foo", "https://en.wiki/Foo_(bar)"},
        {"go to https://a.b/x)).", "a.b", "https://a.b/x"},
        {"https://a.b/[x]]", "a.b", "https://a.b/[x]"},
        {"{https://a.b/c}", "a.b", "https://a.b/c"},
        {"ask https://x.y?!", "x.y", "https://x.y"},
        {"mailto:me@x.y, or", "me@", "mailto:me@x.y"},
        {"ftp://h/f;", "h/", "ftp://h/f"},
        {"file:///tmp/a'", "tmp", "file:///tmp/a"},
        {"visit www.example.com today", "example", "https://www.example.com"},
        {"WWW.Example.com", "WWW", "https://WWW.Example.com"},
        {"www.-x.com", "www", nullptr},
        {"at www.", "www", nullptr},
        {"xhttps://a.b/c", "a.b", nullptr},       // a letter before: not the start of a word
        {"\xc3\xa9https://a.b", "a.b", nullptr},  // also a non-ASCII letter
        {"1https://a.b", "a.b", nullptr},
        {"-https://a.b", "a.b", "https://a.b"},
        {"https:// x", "https", nullptr},
        {"https://.,;", "https", nullptr},
        {"HTTPS://EXAMPLE.COM/A", "EXAMPLE", "HTTPS://EXAMPLE.COM/A"},
        {"\"https://q.r/s\"", "q.r", "https://q.r/s"},
        {"<https://q.r/s>", "q.r", "https://q.r/s"},
        {"`https://q.r`x", "q.r", "https://q.r"},
        {"https://a.b\xe3\x80\x80tail", "tail", nullptr},  // ideographic space ends the URL
        {"http://a.b http://c.d", "c.d", "http://c.d"},
        {"http://a.b http://c.d", " http://c", nullptr},
        {"https://\xe6\x97\xa5\xe6\x9c\xac.jp/p", "p", "https://\xe6\x97\xa5\xe6\x9c\xac.jp/p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        const size_t byte_at = text.find(c.at);
        ASSERT_NE(byte_at, std::string::npos);
        const size_t target = u32(text.substr(0, byte_at)).size();
        const std::u32string chars = u32(text);
        const auto m = find_urls(chars, target);
        if (!c.url) {
            // m->url is only streamed when the expectation fails, which is when m holds a value.
            EXPECT_EQ(m, std::nullopt) << m->url;
            continue;
        }
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->url, c.url);
        // start and end are inclusive, so every matched target lies within them.
        EXPECT_LE(m->start, target);
        EXPECT_GE(m->end, target);
    }
}

TEST(FindUrls, ReportsIndicesOfFirstAndLastCharacter) {
    const std::u32string chars = u32("(see https://a.b/c).");
    auto m = find_urls(chars, 10);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start, 5u);
    EXPECT_EQ(m->end, 17u);
    EXPECT_EQ(find_urls(chars, 18), std::nullopt);
    EXPECT_EQ(find_urls({}, 0), std::nullopt);
}

// Schemes are compared without case. Among these, only http, https and mailto pass; file and ftp
// are refused even though find_urls detects them. "http:/" and the empty string are refused too.
TEST(IsOpenableUrl, SchemesAndLength) {
    EXPECT_TRUE(is_openable_url("http://a"));
    EXPECT_TRUE(is_openable_url("HTTPS://A.B"));
    EXPECT_TRUE(is_openable_url("MailTo:x@y"));
    EXPECT_FALSE(is_openable_url("file:///etc/passwd"));
    EXPECT_FALSE(is_openable_url("ftp://h/f"));
    EXPECT_FALSE(is_openable_url("javascript:alert(1)"));
    EXPECT_FALSE(is_openable_url("http:/"));
    EXPECT_FALSE(is_openable_url(""));
}

// ---- link_at_point over the emulator

TEST(LinkAtPoint, UrlWrappedOverThreeRowsIsFoundFromEveryCell) {
    // The 26-character URL fills rows 0 and 1 (10 columns each) and columns 0 to 5 of row 2.
    // Column 6 is the space and column 8 is in "next".
    Emu e(10, 5);
    e.feed("https://example.com/abcdef next");  // rows 0-2 hold the URL, then " next"
    const HoveredLink want{"https://example.com/abcdef", {0, 0}, {2, 5}};
    for (int32_t line = 0; line <= 2; ++line)
        for (uint32_t col = 0; col < (line == 2 ? 6u : 10u); ++col)
            EXPECT_EQ(link_at_point(e.term, {line, col}), want) << line << "," << col;
    EXPECT_EQ(link_at_point(e.term, {2, 6}), std::nullopt);
    EXPECT_EQ(link_at_point(e.term, {2, 8}), std::nullopt);
}

TEST(LinkAtPoint, ReadsAtMostEightRowsAroundThePointer) {
    Emu e(4, 30);
    e.feed("http://" + std::string(4 * 20 - 7, 'x'));  // 20 wrapped rows
    auto near = link_at_point(e.term, {3, 0});
    ASSERT_TRUE(near);
    EXPECT_EQ(near->start, (GridPoint{0, 0}));
    EXPECT_EQ(near->end, (GridPoint{11, 3}));  // rows 0..11 were read
    EXPECT_EQ(near->url.size(), 12u * 4u);
    EXPECT_EQ(link_at_point(e.term, {12, 0}), std::nullopt);  // the prefix is out of reach
}

TEST(LinkAtPoint, FullStopAfterUrlAndOutOfRangePoints) {
    Emu e(40, 3);
    e.feed("go to https://a.b/c. now");
    EXPECT_EQ(link_at_point(e.term, {0, 6}), (HoveredLink{"https://a.b/c", {0, 6}, {0, 18}}));
    EXPECT_EQ(link_at_point(e.term, {0, 19}), std::nullopt);
    EXPECT_EQ(link_at_point(e.term, {0, 40}), std::nullopt);
    EXPECT_EQ(link_at_point(e.term, {3, 0}), std::nullopt);
    EXPECT_EQ(link_at_point(e.term, {-1, 0}), std::nullopt);
}

TEST(LinkAtPoint, UrlInHistory) {
    // With two screen rows, the three line feeds push the first line into history, two lines above
    // the top of the screen.
    Emu e(20, 2, 10);
    e.feed("www.a.org\r\n\r\n\r\n");
    EXPECT_EQ(link_at_point(e.term, {-2, 4}), (HoveredLink{"https://www.a.org", {-2, 0}, {-2, 8}}));
}

// Either half of the wide character maps to the same link, and the 'x' after it sits in column 14.
TEST(LinkAtPoint, WideCharacterInsideUrlFromEitherHalf) {
    Emu e(30, 2);
    e.feed("https://a.b/\xe6\x97\xa5x y");  // the wide character takes columns 12 and 13
    const HoveredLink want{"https://a.b/\xe6\x97\xa5x", {0, 0}, {0, 14}};
    EXPECT_EQ(link_at_point(e.term, {0, 12}), want);
    EXPECT_EQ(link_at_point(e.term, {0, 13}), want);
    EXPECT_EQ(link_at_point(e.term, {0, 14}), want);
}

// "http:" fills row 0 and "//ab" fills row 1. The wide character does not fit in column 4, so a
// spacer is left there. The character then takes columns 0 and 1 of row 2, and '/' takes column 2.
// The spacer adds no character to the URL.
TEST(LinkAtPoint, WideCharacterMovedToNextRowLeavesNoGap) {
    Emu e(5, 3);
    e.feed("http://ab\xe6\x97\xa5/");  // row 1 is "//ab" and a spacer; the wide char starts row 2
    auto l = link_at_point(e.term, {2, 0});
    ASSERT_TRUE(l);
    EXPECT_EQ(l->url, "http://ab\xe6\x97\xa5/");
    EXPECT_EQ(l->start, (GridPoint{0, 0}));
    EXPECT_EQ(l->end, (GridPoint{2, 2}));
    EXPECT_EQ(link_at_point(e.term, {1, 4}), l);  // the leading spacer counts as the cell before it
}

// The OSC 8 link covers "click" in columns 2 to 6. Column 7 is the plain space after it.
TEST(LinkAtPoint, ShellHyperlinkOverPlainText) {
    Emu e(40, 3);
    e.feed("a \x1b]8;id=1;https://x.y/p\x1b\\click\x1b]8;;\x1b\\ b");
    EXPECT_EQ(link_at_point(e.term, {0, 4}), (HoveredLink{"https://x.y/p", {0, 2}, {0, 6}}));
    EXPECT_EQ(link_at_point(e.term, {0, 7}), std::nullopt);
}

TEST(LinkAtPoint, ShellHyperlinkWithRefusedSchemeHidesVisibleUrl) {
    Emu e(40, 3);
    e.feed("\x1b]8;;file:///etc/passwd\x1b\\https://looks.safe\x1b]8;;\x1b\\ https://real.one");
    EXPECT_EQ(link_at_point(e.term, {0, 3}), std::nullopt);
    // Plain text after the hyperlink is still scanned.
    EXPECT_EQ(link_at_point(e.term, {0, 20}), (HoveredLink{"https://real.one", {0, 19}, {0, 34}}));
}

// The BEL ending is accepted in place of ESC \, and the address keeps its case.
TEST(LinkAtPoint, ShellHyperlinkKeepsAddressAsGiven) {
    Emu e(40, 3);
    e.feed("\x1b]8;;HTTPS://Ex.Am/P\x07go\x1b]8;;\x07");
    EXPECT_EQ(link_at_point(e.term, {0, 1}), (HoveredLink{"HTTPS://Ex.Am/P", {0, 0}, {0, 1}}));
}

// "aaa" fills columns 0 to 2, and the nine b's fill columns 3 to 9, then 0 and 1 of row 1. Each
// row's part of a hyperlink is reported on its own, unlike a wrapped plain URL.
TEST(LinkAtPoint, NeighbouringHyperlinksAndRowsAreSeparate) {
    Emu e(10, 3);
    e.feed(
        "\x1b]8;;http://a.a\x07"
        "aaa\x1b]8;;http://b.b\x07"
        "bbbbbbbbb\x1b]8;;\x07");
    EXPECT_EQ(link_at_point(e.term, {0, 1}), (HoveredLink{"http://a.a", {0, 0}, {0, 2}}));
    EXPECT_EQ(link_at_point(e.term, {0, 3}), (HoveredLink{"http://b.b", {0, 3}, {0, 9}}));
    EXPECT_EQ(link_at_point(e.term, {1, 0}), (HoveredLink{"http://b.b", {1, 0}, {1, 1}}));
}

// ---- Opening

struct FakeFs {
    // Paths missing from the map get a default LocalPathInfo. Each path asked for is recorded in
    // probed.
    std::map<std::string, LocalPathInfo> entries;
    std::vector<std::string> probed;
    PathProbe probe() {
        // The lambda captures this, so the FakeFs must outlive every probe it hands out.
        return [this](const std::string& p) {
            probed.push_back(p);
            auto it = entries.find(p);
            return it == entries.end() ? LocalPathInfo{} : it->second;
        };
    }
};

// The default decision is the refusal. file and reveal are only used in the POSIX rows, hence
// maybe_unused.
TEST(DecideLinkOpen, Table) {
    using K = LocalPathInfo::Kind;
    FakeFs fs;
    fs.entries = {
        {"/home/u/docs", {K::Directory, false, "/home/u/docs"}},
        {"/home/u/a b.txt", {K::RegularFile, false, "/home/u/a b.txt"}},
        {"/home/u/run.sh", {K::RegularFile, true, "/home/u/run.sh"}},
        {"/home/u/app.desktop", {K::RegularFile, false, "/home/u/app.desktop"}},
        {"/home/u/SETUP.EXE", {K::RegularFile, false, "/home/u/SETUP.EXE"}},
        {"/home/u/link", {K::Directory, false, "/srv/real"}},
        {"/dev/null", {K::Other, false, "/dev/null"}},
    };
    const LinkOpenDecision refuse{};
    auto open = [](std::string s) { return LinkOpenDecision{LinkOpenKind::OpenUrl, std::move(s)}; };
    [[maybe_unused]] auto file = [](std::string s) { return LinkOpenDecision{LinkOpenKind::OpenFile, std::move(s)}; };
    [[maybe_unused]] auto reveal = [](std::string s) {
        return LinkOpenDecision{LinkOpenKind::RevealFolder, std::move(s)};
    };

    // ftp opens here, unlike with is_openable_url. Control characters, spaces, C1, bytes that are
    // not UTF-8, very long addresses, a missing host and other schemes are refused. For file
    // addresses: directories are revealed; plain files are opened after percent-decoding, with
    // query and fragment dropped. Executables and .desktop or .exe names reveal their folder;
    // links follow the canonical path. Missing, other kinds, remote hosts, an encoded slash or NUL
    // are refused.
    const std::pair<std::string, LinkOpenDecision> cases[] = {
        {"https://example.com/x?q=1#f", open("https://example.com/x?q=1#f")},
        {"HTTP://EXAMPLE.COM", open("HTTP://EXAMPLE.COM")},
        {"ftp://host/file", open("ftp://host/file")},
        {"mailto:a@b.c", open("mailto:a@b.c")},
        {"https://user:pw@[::1]:8080/", open("https://user:pw@[::1]:8080/")},
        {"mailto:", refuse},
        {"https://", refuse},
        {"https:///etc/passwd", refuse},
        {"http://user@/x", refuse},
        {"javascript:alert(1)", refuse},
        {"data:text/html,<script>", refuse},
        {"smb://host/share", refuse},
        {"ssh://host", refuse},
        {"vscode://file/x", refuse},
        {"https:example.com", refuse},
        {"", refuse},
        {"https://a.b/\x01x", refuse},
        {"https://a.b/ x", refuse},
        {"https://a.b/\n--flag", refuse},
        {"https://a.b/\x7f", refuse},
        {"https://a.b/\xc2\x85", refuse},  // U+0085, a C1 control
        {"https://a.b/\xff", refuse},      // not UTF-8
        {"https://" + std::string(5000, 'a'), refuse},
#ifndef _WIN32
        // POSIX paths; a file address on Windows names a drive ("file:///C:/...").
        {"file:///home/u/docs", reveal("/home/u/docs")},
        {"file://localhost/home/u/docs", reveal("/home/u/docs")},
        {"FILE://LocalHost/home/u/docs", reveal("/home/u/docs")},
        {"file:///home/u/a%20b.txt", file("/home/u/a b.txt")},
        {"file:///home/u/a%20b.txt?x=1#top", file("/home/u/a b.txt")},
        {"file:///home/u/run.sh", reveal("/home/u")},
        {"file:///home/u/app.desktop", reveal("/home/u")},
        {"file:///home/u/SETUP.EXE", reveal("/home/u")},
        {"file:///home/u/link", reveal("/srv/real")},
        {"file:///home/u/missing", refuse},
        {"file:///dev/null", refuse},
        {"file://evil.example/home/u/docs", refuse},
        {"file:////evil.example/share", refuse},
        {"file:///%2Fevil.example/share", refuse},
        {"file:///home/u/a%20b.txt%00.html", refuse},
        {"file://", refuse},
        {"file://localhost", refuse},
        {"file:relative/path", refuse},
        {"file:///C:/Windows/System32/cmd.exe", refuse},  // no such local path here
#endif
    };
    for (const auto& [url, want] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(decide_link_open(url, fs.probe()), want);
    }
    // Remote and network paths are never looked up: a lookup could reach another machine.
    for (const auto& p : fs.probed) EXPECT_EQ(p.rfind("/home/", 0) == 0 || p == "/dev/null", true) << p;
}

#ifndef _WIN32
// POSIX paths, modes and links.
TEST(DecideLinkOpen, RealFileSystem) {
    namespace fs = std::filesystem;
    // The process id keeps parallel runs apart, and the directory is removed first in case a run
    // left it behind.
    const fs::path dir = fs::temp_directory_path() / ("korvix-links-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "note.txt") << "x";
    std::ofstream(dir / "tool") << "#!/bin/sh\n";
    // owner_all gives the owner read, write and execute, so "tool" counts as executable.
    fs::permissions(dir / "tool", fs::perms::owner_all);
    fs::create_symlink(dir / "tool", dir / "alias");
    // temp_directory_path is absolute, so base starts with three slashes.
    const std::string base = "file://" + dir.string();

    EXPECT_EQ(decide_link_open(base + "/sub"), (LinkOpenDecision{LinkOpenKind::RevealFolder, (dir / "sub").string()}));
    EXPECT_EQ(decide_link_open(base + "/note.txt"),
              (LinkOpenDecision{LinkOpenKind::OpenFile, (dir / "note.txt").string()}));
    EXPECT_EQ(decide_link_open(base + "/tool"), (LinkOpenDecision{LinkOpenKind::RevealFolder, dir.string()}));
    // A link to an executable reveals the folder of the real file.
    EXPECT_EQ(decide_link_open(base + "/alias"), (LinkOpenDecision{LinkOpenKind::RevealFolder, dir.string()}));
    // The ".." is resolved before the decision, so the canonical note.txt is opened.
    EXPECT_EQ(decide_link_open(base + "/sub/../note.txt"),
              (LinkOpenDecision{LinkOpenKind::OpenFile, (dir / "note.txt").string()}));
    EXPECT_EQ(decide_link_open(base + "/gone").kind, LinkOpenKind::Refuse);
    fs::remove_all(dir);
}
#endif

// Names outside ASCII, on every system: the address's UTF-8 must reach the file system as those
// characters and come back as the same text.
TEST(DecideLinkOpen, NonAsciiNames) {
    namespace fs = std::filesystem;
    // Gives the path's UTF-8 bytes in a plain std::string, the form the decisions and probe
    // results use.
    const auto text = [](const fs::path& p) {
        const std::u8string u8 = p.u8string();
        return std::string(u8.begin(), u8.end());
    };
    // Percent-encodes each byte from 0x80 up, plus space and '%', and turns backslashes into
    // slashes. The UTF-8 for "ö", C3 B6, becomes "%C3%B6".
    const auto url = [&](const fs::path& p) {
        std::string out = "file://";
#ifdef _WIN32
        out += '/';  // file:///C:/...
#endif
        static constexpr char hex[] = "0123456789ABCDEF";
        for (const char c : text(p)) {
            const auto b = static_cast<unsigned char>(c);
            if (c == '\\') {
                out += '/';
            } else if (b >= 0x80 || c == ' ' || c == '%') {
                out += '%';
                out += hex[b >> 4];
                out += hex[b & 15];
            } else {
                out += c;
            }
        }
        return out;
    };
    // The temp directory is made canonical so that the paths built here equal the canonical paths
    // the probe returns.
    const fs::path root =
        fs::canonical(fs::temp_directory_path()) / ("korvix-links-" + std::to_string(platform::current_process_id()));
    const fs::path dir = root / fs::path(u8"J\u00F6rg \u2713");
    const fs::path sub = dir / fs::path(u8"\u00FC"), note = dir / fs::path(u8"note \u2713.txt"),
                   setup = dir / fs::path(u8"setup \u2713.exe");
    fs::remove_all(root);
    fs::create_directories(sub);
    std::ofstream(note) << "x";
    std::ofstream(setup) << "x";

    // probe_local_path is the real probe used when decide_link_open is given none.
    const LocalPathInfo info = probe_local_path(text(note));
    EXPECT_EQ(info.kind, LocalPathInfo::Kind::RegularFile);
    EXPECT_EQ(info.canonical, text(note));
    EXPECT_EQ(decide_link_open(url(note)), (LinkOpenDecision{LinkOpenKind::OpenFile, text(note)}));
    EXPECT_EQ(decide_link_open(url(sub)), (LinkOpenDecision{LinkOpenKind::RevealFolder, text(sub)}));
    // A program is not started: its folder is shown.
    EXPECT_EQ(decide_link_open(url(setup)), (LinkOpenDecision{LinkOpenKind::RevealFolder, text(dir)}));
    EXPECT_EQ(decide_link_open(url(dir / fs::path(u8"gone \u2713"))).kind, LinkOpenKind::Refuse);
    fs::remove_all(root);
}

}  // namespace
}  // namespace korvix
