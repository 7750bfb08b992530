// The parser alone: what events a byte stream becomes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/vt/parser.h"

namespace korvix::vt {
namespace {

// Writes every event as text, so streams can be compared whole.
struct Log final : Handler {
    // Printable ASCII goes in as itself and everything else goes in as tags, so one string
    // comparison checks both the events and their order.
    std::string out;
    // Each byte of an ASCII run goes through print, so a run split over several calls logs the
    // same text as one long run.
    void print_ascii(const char* s, size_t n) override {
        for (size_t i = 0; i < n; ++i) print(static_cast<unsigned char>(s[i]));
    }
    // Code points are written raw below 0x80 and otherwise as decimal, so U+00E9 becomes <U+233>
    // and the replacement character becomes <U+65533>.
    void print(char32_t cp) override {
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else
            out += "<U+" + std::to_string(static_cast<uint32_t>(cp)) + ">";
    }
    // Controls are logged by decimal value, so a line feed shows as <x10>.
    void execute(uint8_t c) override { out += "<x" + std::to_string(c) + ">"; }
    // With no parameters the two spaces meet, so ESC [ H gives <CSI H>, while ESC [ 2 SP q gives
    // <CSI 2  q> with the intermediate space.
    void csi_dispatch(const Params& p, std::string_view inter, char priv, char final) override {
        out += "<CSI";
        if (priv) out += priv;
        for (size_t i = 0; i < p.size(); ++i) {
            // The first parameter follows a space; later ones follow ':' when is_sub marks a colon
            // sub-parameter and ';' otherwise.
            out += i == 0 ? " " : (p.is_sub(i) ? ":" : ";");
            // Omitted parameters print as '_', so an empty field can be told from an explicit 0,
            // e.g. ESC [ ; 5 H gives <CSI _;5 H>.
            out += p.present(i) ? std::to_string(p.at(i)) : "_";
        }
        out += " ";
        out += inter;
        out += final;
        out += ">";
    }
    void esc_dispatch(std::string_view inter, char final) override {
        out += "<ESC ";
        out += inter;
        out += final;
        out += ">";
    }
    // The flag says which terminator ended the string; with ST, the ESC backslash also arrives as
    // its own esc_dispatch, as the osc_st case expects.
    void osc_dispatch(std::string_view payload, bool bel) override {
        out += "<OSC ";
        out += payload;
        out += bel ? " BEL>" : " ST>";
    }
};

// A fresh Parser and one advance call per input, so no state carries over between cases.
std::string parse(std::string_view bytes) {
    Parser p;
    Log log;
    p.advance(log, bytes);
    return log.out;
}

// name becomes the gtest test name through the lambda at the end of INSTANTIATE_TEST_SUITE_P.
struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

class ParserTable : public ::testing::TestWithParam<Case> {};

TEST_P(ParserTable, Events) { EXPECT_EQ(parse(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Sequences, ParserTable,
    ::testing::Values(
        Case{"plain", "ab", "ab"}, Case{"c0_inside_csi_executes", "\x1b[1\n2H", "<x10><CSI 12 H>"},
        Case{"no_params", "\x1b[H", "<CSI H>"}, Case{"empty_params_kept", "\x1b[;5H", "<CSI _;5 H>"},
        Case{"private_marker", "\x1b[?1049h", "<CSI? 1049 h>"}, Case{"gt_marker", "\x1b[>4;2m", "<CSI> 4;2 m>"},
        Case{"intermediate", "\x1b[2 q", "<CSI 2  q>"}, Case{"dollar_intermediate", "\x1b[?2026$p", "<CSI? 2026 $p>"},
        Case{"colon_subparams", "\x1b[38:2::1:2:3m", "<CSI 38:2:_:1:2:3 m>"},
        Case{"underline_kind", "\x1b[4:3m", "<CSI 4:3 m>"}, Case{"overflow_clamped", "\x1b[99999999H", "<CSI 65535 H>"},
        Case{"marker_after_params_ignored", "\x1b[1?hX", "X"},
        Case{"can_aborts",
             "\x1b[12\x18"
             "A",
             "A"},
        Case{"esc_restarts", "\x1b[12\x1b[3H", "<CSI 3 H>"},
        Case{"esc_dispatch",
             "\x1b"
             "7\x1b(0",
             "<ESC 7><ESC (0>"},
        Case{"osc_bel", "\x1b]0;title\x07", "<OSC 0;title BEL>"},
        Case{"osc_st", "\x1b]2;t\x1b\\x", "<OSC 2;t ST><ESC \\>x"},
        Case{"osc_utf8", "\x1b]2;\xc3\xa9\x07", "<OSC 2;\xc3\xa9 BEL>"},
        Case{"dcs_ignored", "\x1bP1$qm\x1b\\z", "<ESC \\>z"}, Case{"apc_ignored", "\x1b_hidden\x1b\\z", "<ESC \\>z"},
        Case{"c1_bytes_not_controls",
             "\x9b"
             "A",
             "<U+65533>A"},
        Case{"decoded_c1_not_printed",
             "\xc2\x9b"
             "A",
             "A"},
        Case{"utf8_two_bytes", "\xc3\xa9", "<U+233>"}, Case{"utf8_four_bytes", "\xf0\x9f\x98\x80", "<U+128512>"},
        Case{"truncated_then_ascii",
             "\xe4\xb8"
             "a",
             "<U+65533>a"},
        Case{"overlong_each_byte", "\xc0\xaf", "<U+65533><U+65533>"},
        Case{"surrogate_maximal_subpart", "\xed\xa0\x80", "<U+65533><U+65533><U+65533>"},
        Case{"bad_lead_then_valid", "\xff\xc3\xa9", "<U+65533><U+233>"},
        Case{"truncated_before_esc", "\xe4\x1b[H", "<U+65533><CSI H>"},
        Case{"sub_prints_replacement",
             "a\x1a"
             "b",
             "a<U+65533>b"},
        Case{"del_ignored",
             "a\x7f"
             "b",
             "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// Boundary values for numeric parameters.
TEST(Parser, ParameterBoundaries) {
    // Values above 65535 clamp to 65535 instead of wrapping, e.g. 65536 reports 65535, not 0.
    const std::pair<const char*, int> table[] = {
        {"0", 0},         {"1", 1},         {"2", 2},         {"1000", 1000},       {"9999", 9999},
        {"10000", 10000}, {"16383", 16383}, {"16384", 16384}, {"32767", 32767},     {"32768", 32768},
        {"50000", 50000}, {"65535", 65535}, {"65536", 65535}, {"999999999", 65535},
    };
    for (auto [text, value] : table)
        EXPECT_EQ(parse(std::string("\x1b[") + text + "X"), "<CSI " + std::to_string(value) + " X>") << text;
}

// Forty parameters 0 to 39 are sent. The dispatched count must equal Params::max_count, and index
// 31 must still hold its own value 31.
TEST(Parser, ManyParametersKeepTheFirst32) {
    std::string s = "\x1b[";
    for (int i = 0; i < 40; ++i) s += std::to_string(i) + ";";
    s += "m";
    Parser p;
    struct Count final : Handler {
        size_t n = 0;
        void print_ascii(const char*, size_t) override {}
        void print(char32_t) override {}
        void execute(uint8_t) override {}
        void csi_dispatch(const Params& p, std::string_view, char, char) override {
            n = p.size();
            EXPECT_EQ(p.at(31), 31);
        }
        void esc_dispatch(std::string_view, char) override {}
        void osc_dispatch(std::string_view, bool) override {}
    } c;
    p.advance(c, s);
    EXPECT_EQ(c.n, Params::max_count);
}

// An OSC longer than Parser::osc_max yields no event at all, not a cut one, and printing resumes
// after its BEL.
TEST(Parser, OversizedOscIsDroppedWhole) {
    std::string s = "\x1b]2;" + std::string(Parser::osc_max + 10, 'a') + "\x07" + "ok";
    EXPECT_EQ(parse(s), "ok");
}

// Any chunking of a stream gives the same events.
TEST(Parser, SplitInvariance) {
    // The stream mixes several kinds of input so that chunk boundaries fall inside each parser
    // state: multi-byte UTF-8, colon sub-parameters, OSC with both terminators, a private mode, an
    // encoded surrogate, a DCS, charset designations, and a truncated character before ESC.
    const std::string stream =
        "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\x1b[38:2::1:2:3m\x1b]8;;http://x\x1b\\l\x1b]8;;\x07"
        "\x1b[?1049h\xed\xa0\x80\x1bP$q\x1b\\\x1b(0q\x1b(B\xe4\x1b[2J";
    const std::string whole = parse(stream);
    std::mt19937 rng(1);
    for (int round = 0; round < 200; ++round) {
        Parser p;
        Log log;
        size_t i = 0;
        while (i < stream.size()) {
            // Round 0 feeds one byte at a time; later rounds use chunks of 1 to 7 bytes from a
            // fixed seed, so a failure repeats.
            size_t n = round == 0 ? 1 : 1 + rng() % 7;
            n = std::min(n, stream.size() - i);
            p.advance(log, std::string_view(stream).substr(i, n));
            i += n;
        }
        // Runs of ASCII may be split differently, but the printed text is the same.
        ASSERT_EQ(log.out, whole) << "round " << round;
    }
}

}  // namespace
}  // namespace korvix::vt
