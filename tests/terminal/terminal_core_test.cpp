// TerminalCore: working-folder reports, events, answers to queries, synchronized output.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "terminal/terminal.h"
#include "terminal/vt/dump.h"

namespace korvix {
namespace {

// Owns a TerminalCore whose event queue is shared with the test through events, and gathers every
// reply the core writes back into written.
struct Core {
    std::shared_ptr<TerminalEventQueue> events = std::make_shared<TerminalEventQueue>();
    TerminalCore core;
    std::string written;

    explicit Core(size_t cols = 20, size_t rows = 5) : core(cols, rows, events, 100, CursorStyle::Block, false) {
        // The writer captures this, so replies land in this object's written string.
        core.set_reply_writer([this](std::string_view s) { written += s; });
    }
    // Returns the fixture so feeds can be chained.
    Core& feed(std::string_view s) {
        core.process_output(s);
        return *this;
    }
};

// ---------------------------------------------------------------- parse_cwd_payload

struct CwdCase {
    // name becomes the test suffix; folder is nullopt when the payload must be rejected.
    const char* name;
    std::string payload;
    std::optional<std::string> folder;
};

class CwdPayload : public ::testing::TestWithParam<CwdCase> {};

// The payload is the OSC body without the ESC ] opener or its terminator.
TEST_P(CwdPayload, Parses) { EXPECT_EQ(parse_cwd_payload(GetParam().payload), GetParam().folder); }

// Two forms: "7;" with a file URL, whose host is dropped and whose percent escapes decode only
// before two hex digits, and "9;9;" with a path that is trimmed and unquoted; drive paths in
// either become backslash form, decoded bytes that are not valid UTF-8 become the replacement
// character, and titles or other OSC 9 kinds give nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, CwdPayload,
    ::testing::Values(
        CwdCase{"drive_path_with_escape", "7;file://host/C:/Users/me%20x", "C:\\Users\\me x"},
        CwdCase{"posix_path", "7;file:///home/u", "/home/u"}, CwdCase{"host_skipped", "7;file://box/home/u", "/home/u"},
        CwdCase{"percent_at_end", "7;file:///a%4", "/a%4"}, CwdCase{"percent_not_hex", "7;file:///a%zz", "/a%zz"},
        CwdCase{"percent_letter", "7;file:///%41", "/A"}, CwdCase{"percent_plus", "7;file:///a%+4", "/a%+4"},
        CwdCase{"percent_before_multibyte", "7;file:///a%\xc3\xa9", "/a%\xc3\xa9"},
        CwdCase{"invalid_utf8_after_decoding", "7;file:///a%FF", "/a\xef\xbf\xbd"},
        CwdCase{"no_path", "7;file://host", std::nullopt}, CwdCase{"not_file_url", "7;http://host/x", std::nullopt},
        CwdCase{"too_short", "7;file:/", std::nullopt},
        CwdCase{"quoted_windows", "9;9;\"C:\\Users\\me\"", "C:\\Users\\me"},
        CwdCase{"trimmed_and_quotes_repeated", "9;9;  \"\"C:\\x\"\" ", "C:\\x"},
        CwdCase{"blank", "9;9;   ", std::nullopt}, CwdCase{"slash_drive_in_99", "9;9;/D:/work", "D:\\work"},
        CwdCase{"slash_only", "7;file:///", "/"}, CwdCase{"title_is_not_a_folder", "0;title", std::nullopt},
        CwdCase{"one_byte", "7", std::nullopt}, CwdCase{"other_osc9", "9;4;1;50", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- OscScanner

TEST(OscScanner, ReportsAcrossReadsAndLastWins) {
    // The scanner keeps its state between feeds; each feed returns the folder from the last usable
    // report completed within it, or nullopt.
    OscScanner s;
    EXPECT_EQ(s.feed("abc\x1b"), std::nullopt);
    EXPECT_EQ(s.feed("]7;file:///home/u\x1b"), std::nullopt);
    EXPECT_EQ(s.feed("\\"), "/home/u");
    EXPECT_EQ(s.feed("\x1b]7;file:///a\x07\x1b]7;file:///b\x07"), "/b");
    // A report followed by an unusable one: the first still counts.
    EXPECT_EQ(s.feed("\x1b]7;file:///c\x07\x1b]7;file://nohost\x07\x1b]0;t\x07"), "/c");
    EXPECT_EQ(s.feed("\x1b]9;9;\"C:\\Users\\me\"\x1b\\"), "C:\\Users\\me");
}

TEST(OscScanner, PayloadLimit) {
    const std::string head = "9;9;";
    {
        OscScanner s;
        // payload_max bounds the whole payload, "9;9;" included: exactly payload_max bytes are
        // accepted and one more drops the report.
        std::string payload = head + std::string(OscScanner::payload_max - head.size(), 'a');
        auto r = s.feed("\x1b]" + payload + "\x07");
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->size(), OscScanner::payload_max - head.size());
    }
    {
        OscScanner s;
        std::string payload = head + std::string(OscScanner::payload_max - head.size() + 1, 'a');
        EXPECT_EQ(s.feed("\x1b]" + payload + "\x07"), std::nullopt);
        // After the overflow the scanner is back at state 0 with its buffer bounded, so the next
        // report parses normally.
        EXPECT_EQ(s.state(), 0);
        EXPECT_LE(s.buffered(), OscScanner::payload_max);
        // It resumes at ground.
        EXPECT_EQ(s.feed("\x1b]7;file:///ok\x07"), "/ok");
    }
}

TEST(OscScanner, EscInsideOscAbandonsUnlessBackslash) {
    OscScanner s;
    // An ESC followed by '[' inside a report abandons it; in the next feed the second ESC starts
    // the escape afresh and opens a new report.
    EXPECT_EQ(s.feed("\x1b]7;file:///x\x1b[0m\x07"), std::nullopt);
    EXPECT_EQ(s.state(), 0);
    EXPECT_EQ(s.feed("\x1b\x1b]7;file:///y\x07"), "/y");
}

TEST(OscScanner, OnlyEscapeBracketOpensAReport) {
    struct Case {
        std::vector<std::string> reads;
        std::optional<std::string> folder;
    };
    const std::vector<Case> cases = {
        {{"x]7;file:///a\x07"}, std::nullopt},             // no ESC
        {{"\x1bx]7;file:///a\x07"}, std::nullopt},         // ESC, then another byte
        {{"\x1b[0m]7;file:///a\x07"}, std::nullopt},       // a CSI before it
        {{"\x1b", "x]7;file:///a\x07"}, std::nullopt},     // ESC at the end of a read, then another byte
        {{"\x1b", "]7;file:///a\x07"}, "/a"},              // split between ESC and ]
        {{"ab\x1b]", "7;file:///a\x07"}, "/a"},            // split after the ]
        {{"\x1b]0;t\x07]7;file:///a\x07"}, std::nullopt},  // ] right after the end of an OSC
        {{"]]\x1b\x1b]7;file:///a\x07"}, "/a"},
        {{"\x1b[1;5H", "", "\x1b]7;file:///a\x1b\\"}, "/a"},
    };
    // Each case uses a fresh scanner and keeps the last folder any read returned; an empty read
    // leaves the state as it was.
    for (const auto& c : cases) {
        OscScanner s;
        std::optional<std::string> last;
        for (const auto& r : c.reads)
            if (auto f = s.feed(r)) last = f;
        EXPECT_EQ(last, c.folder) << ::testing::PrintToString(c.reads);
    }
}

// ---------------------------------------------------------------- process_output

TEST(TerminalCore, FolderIsKeptAndNeverCleared) {
    Core c;
    EXPECT_EQ(c.core.cwd(), std::nullopt);
    // A blank 9;9 report and a host-only file URL fed afterwards leave the decoded folder in
    // place.
    c.feed("\x1b]7;file://host/C:/Users/me%20x\x07");
    EXPECT_EQ(c.core.cwd(), "C:\\Users\\me x");
    c.feed("\x1b]9;9;   \x1b\\\x1b]7;file://host\x07");
    EXPECT_EQ(c.core.cwd(), "C:\\Users\\me x");
}

TEST(TerminalCore, TitleBellAndClipboardEvents) {
    Core c;
    // A title, a bare BEL, an empty title ended by ESC \, a clipboard store whose base64 "aGk="
    // decodes to "hi", and a clipboard query that raises no event: four events in all.
    c.feed("\x1b]0;hello\x07\x07\x1b]2;\x1b\\\x1b]52;c;aGk=\x07\x1b]52;c;?\x07");
    auto ev = c.events->drain();
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0], (TerminalEvent{TerminalEventKind::Title, "hello"}));
    EXPECT_EQ(ev[1], (TerminalEvent{TerminalEventKind::Bell, ""}));
    EXPECT_EQ(ev[2], (TerminalEvent{TerminalEventKind::Title, ""}));
    EXPECT_EQ(ev[3], (TerminalEvent{TerminalEventKind::ClipboardStore, "hi"}));
}

TEST(TerminalCore, TitleIsCleanedAndCapped) {
    Core c;
    // DEL and a UTF-8 encoded C1 control are removed from the title, and the invalid byte becomes
    // the replacement character.
    c.feed(
        "\x1b]2;a\x7f"
        "b\xc2\x9b"
        "c\xff\x07");
    auto ev = c.events->drain();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].text, "abc\xef\xbf\xbd");
    // A 5000-byte title is cut to title_max_chars.
    c.feed("\x1b]2;" + std::string(5000, 'x') + "\x07");
    ev = c.events->drain();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].text.size(), vt::title_max_chars);
}

TEST(TerminalCore, ClosedQueueDropsEvents) {
    Core c;
    c.events->close();
    // Once closed, the queue drops the bell and title events instead of holding them.
    c.feed("\x07\x1b]0;x\x07");
    EXPECT_TRUE(c.events->drain().empty());
}

TEST(TerminalCore, TitleStack) {
    Core c;
    // CSI 22 t saves "one" and CSI 23 t restores it, which raises a third Title event.
    c.feed("\x1b]2;one\x07\x1b[22t\x1b]2;two\x07\x1b[23t");
    auto ev = c.events->drain();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[2].text, "one");
}

// ---------------------------------------------------------------- answers

struct ReplyCase {
    const char* name;
    std::string input;
    std::string reply;
};

class Replies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, Bytes) {
    Core c(20, 5);
    c.feed(GetParam().input);
    // With terminal_replies_default false no query is answered, so every case then expects empty
    // output.
    EXPECT_EQ(c.written, terminal_replies_default ? GetParam().reply : "");
}

// Cursor reports are 1-based and, under origin mode, relative to the region top, so row 3 inside a
// region from row 2 reports 2; mode reports use 1 for set, 2 for reset and 0 for unknown; colour
// replies widen each 8-bit channel by repeating it, 0x1e becoming 1e1e, and end with the query's
// own terminator; title reports, clipboard reads, keyboard queries and DA3 get no answer.
INSTANTIATE_TEST_SUITE_P(
    Table, Replies,
    ::testing::Values(
        ReplyCase{"da1", "\x1b[c", "\x1b[?62;22c"}, ReplyCase{"da1_zero", "\x1b[0c", "\x1b[?62;22c"},
        ReplyCase{"da2", "\x1b[>c", "\x1b[>0;10;1c"}, ReplyCase{"dsr_status", "\x1b[5n", "\x1b[0n"},
        ReplyCase{"cpr", "ab\r\nc\x1b[6n", "\x1b[2;2R"},
        ReplyCase{"cpr_origin_mode", "\x1b[2;4r\x1b[?6h\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
        ReplyCase{"decxcpr", "\x1b[3;4H\x1b[?6n", "\x1b[?3;4R"},
        ReplyCase{"decrqm_set", "\x1b[?2004h\x1b[?2004$p", "\x1b[?2004;1$y"},
        ReplyCase{"decrqm_reset", "\x1b[?1$p", "\x1b[?1;2$y"},
        ReplyCase{"decrqm_sync", "\x1b[?2026$p", "\x1b[?2026;2$y"},
        ReplyCase{"decrqm_unknown", "\x1b[?9999$p", "\x1b[?9999;0$y"},
        ReplyCase{"decrqm_ansi", "\x1b[4h\x1b[4$p", "\x1b[4;1$y"},
        ReplyCase{"osc11_query_bel", "\x1b]11;?\x07", "\x1b]11;rgb:1e1e/1e1e/1e1e\x07"},
        ReplyCase{"osc10_query_st", "\x1b]10;?\x1b\\", "\x1b]10;rgb:d4d4/d4d4/d4d4\x1b\\"},
        ReplyCase{"osc12_query", "\x1b]12;?\x07", "\x1b]12;rgb:ffff/ffff/ffff\x07"},
        ReplyCase{"osc4_query", "\x1b]4;1;?\x07", "\x1b]4;1;rgb:cccc/0000/0000\x07"},
        ReplyCase{"osc4_query_cube", "\x1b]4;196;?\x07", "\x1b]4;196;rgb:ffff/0000/0000\x07"},
        ReplyCase{"osc4_set_then_query", "\x1b]4;1;#102030\x07\x1b]4;1;?\x07", "\x1b]4;1;rgb:1010/2020/3030\x07"},
        ReplyCase{"osc11_set_then_query", "\x1b]11;rgb:ff/80/0\x07\x1b]11;?\x07", "\x1b]11;rgb:ffff/8080/0000\x07"},
        ReplyCase{"osc111_reset", "\x1b]11;#fff\x07\x1b]111\x07\x1b]11;?\x07", "\x1b]11;rgb:1e1e/1e1e/1e1e\x07"},
        ReplyCase{"title_report_never", "\x1b[21t\x1b[20t", ""},
        ReplyCase{"clipboard_read_never", "\x1b]52;c;?\x07", ""},
        ReplyCase{"keyboard_query_never", "\x1b[?u\x1b[>q", ""}, ReplyCase{"da3_never", "\x1b[=c", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalCore, RepliesGoOutAfterTheLockIsReleased) {
    Core c;
    bool lock_was_free = false;
    // The writer tries the core's mutex; succeeding shows the reply goes out only after processing
    // has released it, and the expected flag follows terminal_replies_default.
    c.core.set_reply_writer([&](std::string_view) {
        lock_was_free = c.core.mutex().try_lock();
        if (lock_was_free) c.core.mutex().unlock();
    });
    c.feed("\x1b[6n");
    EXPECT_EQ(lock_was_free, terminal_replies_default);
}

TEST(TerminalCore, DynamicColours) {
    Core c;
    // Slot 256 takes the OSC 10 colour and low slots the palette; single hex digits widen to full
    // bytes, so f/8/0 gives FF, 88, 00.
    c.feed("\x1b]10;#112233\x07\x1b]4;3;rgb:f/8/0\x07");
    {
        std::lock_guard lock(c.core.mutex());
        const auto& d = c.core.term().dynamic_colors();
        EXPECT_EQ(d[256], (vt::RgbColor{0x11, 0x22, 0x33}));
        EXPECT_EQ(d[3], (vt::RgbColor{0xFF, 0x88, 0x00}));
    }
    // OSC 104 with an index and OSC 110 reset those slots to unset.
    c.feed("\x1b]104;3\x07\x1b]110\x07");
    std::lock_guard lock(c.core.mutex());
    EXPECT_FALSE(c.core.term().dynamic_colors()[256]);
    EXPECT_FALSE(c.core.term().dynamic_colors()[3]);
}

// ---------------------------------------------------------------- synchronized output

TEST(TerminalCore, SynchronizedUpdateHoldsTheScreen) {
    Core c(10, 3);
    // Once mode 2026 is set, output is held: row 0 still reads "old" and a flush deadline is
    // pending.
    c.feed("old\x1b[?2026h\x1b[2J\x1b[Hnew");
    {
        std::lock_guard lock(c.core.mutex());
        EXPECT_EQ(vt::row_text(c.core.term(), 0), "old");
    }
    EXPECT_TRUE(c.core.sync_deadline().has_value());
    // The mode reset is split across two reads and still ends the update, applying the held
    // output.
    c.feed("er\x1b[?202");
    c.feed("6l");
    EXPECT_FALSE(c.core.sync_deadline().has_value());
    std::lock_guard lock(c.core.mutex());
    EXPECT_EQ(vt::row_text(c.core.term(), 0), "newer");
}

TEST(TerminalCore, SynchronizedUpdateFlushesOnTimeoutAndOverflow) {
    Core c(10, 3);
    c.feed("\x1b[?2026hab");
    // flush_sync applies held output without waiting for the mode reset.
    c.core.flush_sync();
    {
        std::lock_guard lock(c.core.mutex());
        EXPECT_EQ(vt::row_text(c.core.term(), 0), "ab");
    }
    Core d(10, 3);
    d.feed("\x1b[?2026h");
    // Holding sync_buffer_max bytes forces a flush and clears the deadline; the x's wrap at ten
    // columns, so row 1 is full.
    d.feed(std::string(vt::Processor::sync_buffer_max, 'x'));
    EXPECT_FALSE(d.core.sync_deadline().has_value());
    std::lock_guard lock(d.core.mutex());
    EXPECT_EQ(vt::row_text(d.core.term(), 1), "xxxxxxxxxx");
}

// The same bytes in any chunking give the same screen, folder, events and answers.
TEST(TerminalCore, SplitInvariance) {
    std::string stream;
    // A fixed seed makes the 400-piece stream identical on every run.
    std::mt19937 gen(3);
    const char* pieces[] = {
        "hello \xe4\xb8\xad\xe6\x96\x87 world\r\n",
        "\x1b[31;1mred\x1b[0m ",
        "\x1b]7;file:///tmp/a%20b\x07",
        "\x1b]9;9;\"C:\\x\"\x1b\\",
        "e\xcc\x81",
        "\x1b[?2026h\x1b[Hsync\x1b[?2026l",
        "\x1b]0;title\x07",
        "\x07",
        "\x1b[6n",
        "\x1b[2;5r\x1bM\x1b[r",
        "\x1b(0lqk\x1b(B",
        "\xf0\x9f\x98\x80\xff",
        "\x1b]8;;https://x.y\x1b\\link\x1b]8;;\x1b\\",
        "\x1b[?1049hALT\x1b[?1049l",
        "\x1b[3;7H\x1b[K\x1b[2@",
    };
    for (int i = 0; i < 400; ++i) stream += pieces[gen() % std::size(pieces)];

    // Feeds the stream in chunks of the sizes chunker returns, cut at the end, flushes held
    // synchronized output, then joins screen dump, history rows, folder ("-" if none), event kinds
    // with texts and replies into one string.
    auto run = [&](auto chunker) {
        Core c(17, 6);
        size_t i = 0;
        while (i < stream.size()) {
            size_t n = std::min(chunker(), stream.size() - i);
            c.feed(std::string_view(stream).substr(i, n));
            i += n;
        }
        c.core.flush_sync();
        std::lock_guard lock(c.core.mutex());
        std::string all = vt::dump_screen(c.core.term());
        // History lines run from topmost_line up to -1.
        for (int32_t l = c.core.term().topmost_line(); l < 0; ++l) all += vt::row_text(c.core.term(), l) + "\n";
        all += c.core.cwd().value_or("-");
        for (auto& e : c.events->drain()) {
            all += '|';
            all += std::to_string(static_cast<int>(e.kind)) + e.text;
        }
        all += '|';
        all += c.written;
        return all;
    };
    // One oversized chunk gives the reference, which single bytes, 4096-byte chunks and five
    // random rounds of 1 to 64 bytes must all match.
    const std::string whole = run([] { return size_t{1} << 30; });
    EXPECT_EQ(run([] { return size_t{1}; }), whole);
    EXPECT_EQ(run([] { return size_t{4096}; }), whole);
    std::mt19937 rng(9);
    for (int round = 0; round < 5; ++round) EXPECT_EQ(run([&] { return size_t{1} + rng() % 64; }), whole) << round;
}

}  // namespace
}  // namespace korvix
