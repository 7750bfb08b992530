/*
 * Checks the JSON module: the text format_number writes for doubles and its exact round trip
 * through parse, the Writer's escaping, its repair of ill-formed UTF-8 and its indented layout,
 * and the reader's strict grammar, duplicate members, number kinds and error positions.
 */
#include "model/json.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using korvix::json::format_number;
using korvix::json::parse;
using korvix::json::Writer;

TEST(JsonNumberText, MatchesTheStoreRule) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {13.0, "13.0"},
        {1280.0, "1280.0"},
        {-8.0, "-8.0"},
        {1.25, "1.25"},
        {0.6, "0.6"},
        {0.1, "0.1"},
        {123.456, "123.456"},
        {12345678.9, "12345678.9"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},  // E = -5, still plain
        {0.000012345, "0.000012345"},
        {1.0999999999999999, "1.0999999999999999"},
        {1e15, "1000000000000000.0"},  // E = 15, still plain
        {1234567890123456.0, "1234567890123456.0"},
        {1e16, "1e+16"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {9.99e-6, "9.99e-6"},  // E = -6
        {1.5e-6, "1.5e-6"},
        {1e-7, "1e-7"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-3.556169393814842e-26, "-3.556169393814842e-26"},  // shortest digits, not Grisu's longer form
        {0.4551201529787611, "0.4551201529787611"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    // The table shows the rule: plain notation while the decimal exponent is from -5 to 15,
    // exponential outside it, ".0" on integral plain values, and "null" for NaN and infinities.
    for (const auto& c : cases) EXPECT_EQ(format_number(c.value), c.text) << c.text;
}

TEST(JsonNumberText, RoundTripsRandomDoubles) {
    std::mt19937_64 rng(12345);
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns reach every exponent, subnormals included.
        uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // NaN and infinities are skipped because they are written as null and cannot come back as
        // numbers.
        if (!std::isfinite(v)) continue;
        const std::string text = format_number(v);
        auto parsed = parse(text);
        ASSERT_TRUE(parsed.ok()) << text;
        // Comparing bits rather than with == also tells -0.0 from 0.0.
        ASSERT_EQ(std::memcmp(&parsed->number, &v, sizeof v), 0) << text;
    }
}

TEST(JsonWriter, EscapesExactlyTheControlBytesQuoteAndBackslash) {
    Writer w;
    w.string(std::string("q\" b\\ s/ bs\b t\t n\n f\f r\r x\x01 y\x1f del\x7f \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
    EXPECT_EQ(
        w.text(),
        "\"q\\\" b\\\\ s/ bs\\b t\\t n\\n f\\f r\\r x\\u0001 y\\u001f del\x7f \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"");
}

TEST(JsonWriter, RepairsInvalidUtf8InsteadOfFailing) {
    Writer w;
    w.string(
        "a\xff"
        "b\xc3");
    // The stray 0xff and the lead byte 0xc3 cut off at the end each become U+FFFD, EF BF BD.
    EXPECT_EQ(w.text(),
              "\"a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\"");
}

TEST(JsonWriter, LaysOutNestedContainers) {
    Writer w;
    w.begin_object();
    w.key("a");
    w.begin_array();
    w.uinteger(1);
    w.begin_object();
    w.end_object();
    w.end_array();
    w.key("b");
    w.begin_array();
    w.end_array();
    w.end_object();
    // Each level indents by two spaces, keys are followed by ": ", and empty containers stay on
    // one line as {} or [].
    EXPECT_EQ(w.text(), "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": []\n}");
}

TEST(JsonReader, AcceptsStrictJson) {
    const char* good[] = {
        "{}", "[]", "0", "-0", "1.5e3", "\"\\u00e9\\ud83d\\ude00\"", "{} \t\r\n", "{\"a\":1,\"a\":2}", "1e-400",
    };
    // Duplicate keys and 1e-400, which underflows, are accepted.
    for (const char* text : good) EXPECT_TRUE(parse(text).ok()) << text;
}

TEST(JsonReader, RejectsEverythingElse) {
    const std::string bad[] = {
        "",
        "   ",
        "{",
        "{\"a\":1,}",
        "[1,]",
        "{} {}",
        "{}x",
        std::string("{}\0x", 4),
        std::string("{\"a\":1}\0", 8),
        "\xEF\xBB\xBF{}",
        "{}\f",
        "// c\n{}",
        "{'a':1}",
        "01",
        "1.",
        ".5",
        "+1",
        "1e400",
        "\"\\ud800\"",
        "\"a\tb\"",
        "\"\xff\"",
        "NaN",
        std::string(1000, '['),
    };
    // Among these: a byte order mark, form feed as whitespace, a NUL after the value, a lone
    // surrogate escape, a raw tab inside a string, 1e400 which overflows, and 1000 nested arrays;
    // the message shows at most 20 characters.
    for (const auto& text : bad) EXPECT_FALSE(parse(text).ok()) << text.substr(0, 20);
}

TEST(JsonReader, KeepsDuplicateMembersAndNumberKinds) {
    auto v = parse("{\"k\": 2000.0, \"k\": 4294967296, \"n\": -3}");
    ASSERT_TRUE(v.ok());
    ASSERT_EQ(v->members.size(), 3u);
    // 2000.0 is written with a fraction, so it is not marked as an integer.
    EXPECT_FALSE(v->members[0].second.integer);
    EXPECT_TRUE(v->members[1].second.integer);
    // A value above 32 bits is kept exactly in uinteger.
    EXPECT_EQ(v->members[1].second.uinteger, 4294967296ull);
    EXPECT_TRUE(v->members[2].second.negative);
}

TEST(JsonReader, ReportsLineAndColumn) {
    auto v = parse("{\n  \"a\": 1\n} x");
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error().text(), "trailing characters at line 3, column 3");
}
