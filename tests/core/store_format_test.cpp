/*
 * Tests pin the store's JSON text format: the exact default output, a round trip of a rich sample
 * record, how non-finite numbers and invalid UTF-8 are handled on write, the lenient reading
 * rules, the documents that must be rejected, and the wording of error messages. The helpers build
 * small documents around one pane or one workspace member, so each case changes a single value.
 * must_read reports the error text and the input on failure and returns an empty StoreData, so
 * later expectations still run instead of crashing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "model/store.h"
#include "util/fs_path.h"

using namespace korvix;

namespace {

std::string read_fixture(const std::string& name) {
    // The file is read in binary so that line endings are compared byte for byte with serialize
    // output; if the file cannot be opened the result is an empty string and the comparison fails.
    std::ifstream in(path_from_utf8(KORVIX_TEST_DATA) / "store" / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

StoreData must_read(const std::string& text) {
    auto r = StoreData::deserialize(text);
    // The ternary guards error(), which is only called when the result is not ok.
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text()) << "\n" << text;
    return r.ok() ? r.value() : StoreData{};
}

std::string with_pane(const std::string& pane) {
    // The pane text becomes the only element of the panes array of a single workspace with id w1
    // and name One, so a case needs to supply nothing else.
    return R"({"workspaces": {"workspaces": [{"id": "w1", "name": "One", "panes": [)" + pane + "]}]}}";
}

std::string with_workspace_member(const std::string& member) {
    // The member text follows id and name after a comma, so the caller passes just one "key":
    // value pair with no leading comma.
    return R"({"workspaces": {"workspaces": [{"id": "w1", "name": "One", )" + member + "}]}}";
}

// The sample covers the escaping cases: a backslash and quotes in settings, a newline, a tab, 0x01
// and 0x7f in pane text, non-ASCII bytes, a negative and a fractional coordinate, a pane without a
// color and a parked workspace on a second window.
StoreData sample() {
    StoreData d;
    d.settings.appearance.theme = ThemeMode::Dark;
    d.settings.terminal.fontSize = 14.5;
    d.settings.terminal.shell = "C:\\Program Files\\pwsh.exe";
    d.settings.terminal.customFontFamily = "Fira \"Code\"";
    d.settings.resources.networkUnit = NetworkUnit::Bits;
    d.settings.resources.showInSidebar.disk = false;
    PersistedWorkspaces pw;
    Workspace a;
    a.id = "w1a2b";
    a.name = "Kernel \xe2\x80\x94 build";
    a.folder = "/home/me/src";
    a.layout = LayoutMode::MainRight;
    a.split = 0.6;
    // p2 has no color, so its color must be written as null rather than left out.
    a.panes = {{"p1", "", "", PaneColor::Cyan}, {"p2", "logs", "line one\nline two\ttab \x01 \x7f", std::nullopt}};
    a.activePaneId = "p2";
    Workspace b;
    b.id = "w9";
    b.name = "Parked";
    b.windowId = "w2";
    b.parked = true;
    b.panes = {{"p3", "x", "", PaneColor::Graphite}};
    pw.workspaces = {a, b};
    pw.activeByWindow = {{"main", "w1a2b"}, {"w2", "w9"}};
    d.workspaces = pw;
    d.widgetBounds["Cpu"] = {10, 20, 300, 200, false};
    // The x value of -8 is integral, and the round-trip test expects it written as -8.0.
    d.windowBounds["main"] = {-8, 0.5, 1280, 800, true};
    d.paneCwds["p1"] = "/tmp/d ir/%\xc3\xa9";
    return d;
}

}  // namespace

// The whole default document is pinned as exact text, so any change to key order, spacing or
// number format fails here.
TEST(StoreFormat, DefaultStoreHasTheExactText) { EXPECT_EQ(StoreData{}.serialize(), read_fixture("default.json")); }

TEST(StoreFormat, WriteThenReadGivesTheSameRecord) {
    const StoreData d = sample();
    const std::string text = d.serialize();
    EXPECT_EQ(must_read(text), d);
    // Output has no carriage returns and no trailing newline.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.find("\"split\": 0.6"), std::string::npos);
    EXPECT_NE(text.find("\"x\": -8.0"), std::string::npos);
    EXPECT_NE(text.find("\"layout\": \"main-right\""), std::string::npos);
    EXPECT_NE(text.find("\"color\": null"), std::string::npos);
    EXPECT_NE(text.find("line one\\nline two\\ttab \\u0001 \x7f"), std::string::npos);
}

// A non-finite value is dropped on write rather than written as text no reader accepts. An
// optional split becomes absent, and a bounds entry with any non-finite coordinate disappears
// entirely while finite entries survive.
TEST(StoreFormat, NonFiniteValuesNeverMakeAnUnreadableFile) {
    StoreData d = sample();
    d.workspaces->workspaces[0].split = std::numeric_limits<double>::quiet_NaN();
    d.windowBounds["w3"] = {std::numeric_limits<double>::infinity(), 0, 100, 100, false};
    d.widgetBounds["Ram"] = {0, std::numeric_limits<double>::quiet_NaN(), 100, 100, false};
    const StoreData back = must_read(d.serialize());
    EXPECT_FALSE(back.workspaces->workspaces[0].split.has_value());
    EXPECT_EQ(back.windowBounds.count("w3"), 0u);
    EXPECT_EQ(back.widgetBounds.count("Ram"), 0u);
    EXPECT_EQ(back.windowBounds.count("main"), 1u);
}

// Both an invalid lone byte in a key and a truncated sequence at the end of a value come back as
// the same three-byte sequence, so writing never produces text that reading would reject.
TEST(StoreFormat, InvalidUtf8TextsAreRepairedWhenWritten) {
    StoreData d;
    d.paneCwds["p\xff"] = "/tmp/\xc3";
    const StoreData back = must_read(d.serialize());
    ASSERT_EQ(back.paneCwds.size(), 1u);
    EXPECT_EQ(back.paneCwds.begin()->first, "p\xEF\xBF\xBD");
    EXPECT_EQ(back.paneCwds.begin()->second, "/tmp/\xEF\xBF\xBD");
}

TEST(StoreFormat, LenientAndDefaultedDocumentsRead) {
    // The empty object, a top-level array, a null workspaces value and trailing whitespace
    // (including \r) all read as the default record.
    EXPECT_EQ(must_read("{}"), StoreData{});
    EXPECT_EQ(must_read("[]"), StoreData{});
    EXPECT_EQ(must_read("{\"workspaces\": null}"), StoreData{});
    EXPECT_EQ(must_read("{} \t\r\n\n"), StoreData{});
    EXPECT_EQ(must_read("{\"workspaces\": {}}").workspaces, PersistedWorkspaces{});

    // Only an exact lowercase color name maps to a color. An unknown name, a wrong case, an empty
    // string and null all give no color instead of an error.
    const struct {
        const char* pane_color;
        std::optional<PaneColor> expected;
    } colors[] = {{"\"teal\"", std::nullopt},
                  {"\"Cyan\"", std::nullopt},
                  {"\"\"", std::nullopt},
                  {"null", std::nullopt},
                  {"\"rose\"", PaneColor::Rose}};
    for (const auto& c : colors) {
        const auto d = must_read(with_pane(std::string(R"({"id": "p1", "color": )") + c.pane_color + "}"));
        EXPECT_EQ(d.workspaces->workspaces[0].panes[0].color, c.expected) << c.pane_color;
    }

    // An unknown layout string falls back to Auto. The object form with a single key and a null
    // value is accepted as another spelling of the same choice.
    const struct {
        const char* layout;
        LayoutMode expected;
    } layouts[] = {{"\"Grid\"", LayoutMode::Auto},
                   {"\"AUTO\"", LayoutMode::Auto},
                   {"\"\"", LayoutMode::Auto},
                   {"\"grid\"", LayoutMode::Grid},
                   {"{\"main-left\": null}", LayoutMode::MainLeft},
                   {"{\"quarters\": null}", LayoutMode::Quarters}};
    for (const auto& l : layouts) {
        const auto d = must_read(with_workspace_member(std::string("\"layout\": ") + l.layout));
        EXPECT_EQ(d.workspaces->workspaces[0].layout, l.expected) << l.layout;
    }

    // A workspace without a window belongs to "main"; unknown members are skipped at any level.
    const auto d = must_read(R"({"x": [1, {"y": null}], "settings": {"terminal": {"ligatures": true, "fontSize": 20}},
        "workspaces": {"workspaces": [{"id": "w1", "name": "A", "zz": 1, "panes": [["p1"]]}], "q": 2}})");
    const auto& ws = d.workspaces->workspaces[0];
    EXPECT_EQ(ws.windowId, "main");
    // A one-element array fills only the first pane field and leaves the rest at their defaults;
    // an empty array or one with five elements is rejected.
    EXPECT_EQ(ws.panes[0], (Pane{"p1", "", "", std::nullopt}));
    EXPECT_EQ(d.settings.terminal.fontSize, 20.0);
    // lineHeight was absent, so its default of 1.25 is kept beside the fontSize that was read.
    EXPECT_EQ(d.settings.terminal.lineHeight, 1.25);

    // Maps keep the later of a repeated key; a repeated unknown member is skipped like any other.
    const auto m = must_read(R"({"paneCwds": {"p1": "/a", "p1": "/b"}, "other": 1, "other": 2})");
    EXPECT_EQ(m.paneCwds.at("p1"), "/b");

    // A struct may also be given as an array read by position: [1000, "bits"] sets intervalMs and
    // then networkUnit.
    const auto t = must_read(R"({"settings": {"appearance": {"theme": {"dark": null}}, "resources": [1000, "bits"]}})");
    EXPECT_EQ(t.settings.appearance.theme, ThemeMode::Dark);
    EXPECT_EQ(t.settings.resources.intervalMs, 1000u);
    EXPECT_EQ(t.settings.resources.networkUnit, NetworkUnit::Bits);

    // Out-of-range values are not reading errors: normalisation deals with them later.
    const auto r = must_read(
        R"({"settings": {"version": 1, "terminal": {"scrollback": 0, "fontSize": 100}, "resources": {"intervalMs": 3000}}})");
    EXPECT_EQ(r.settings.terminal.scrollback, 0u);
    EXPECT_EQ(r.settings.resources.intervalMs, 3000u);
    EXPECT_EQ(r.settings.version, 1u);
}

// Among the rejections: a byte order mark, trailing data, an embedded NUL, a repeated known field,
// an unsigned number with a fraction, an exponent, a negative sign (even -0) or a value above
// 4294967295, a lone surrogate escape and a missing id or name. By contrast, repeated map keys and
// repeated unknown members are accepted.
TEST(StoreFormat, DamagedDocumentsAreRejected) {
    const std::string bad[] = {
        "",
        "{",
        "null",
        "{\"settings\":{},}",
        "\xEF\xBB\xBF{}",
        "{}x",
        "{} {}",
        std::string("{}\0x", 4),
        R"({"settings": null})",
        R"({"settings": {"terminal": null}})",
        R"({"settings": {"appearance": {"theme": "Dark"}}})",
        R"({"settings": {"appearance": {"theme": "sepia"}}})",
        R"({"settings": {"appearance": {"theme": {"dark": 1}}}})",
        R"({"settings": {"resources": {"networkUnit": "Bytes"}}})",
        R"({"settings": {"terminal": {"scrollback": 10000.5}}})",
        R"({"settings": {"terminal": {"scrollback": 1e3}}})",
        R"({"settings": {"terminal": {"scrollback": 4294967296}}})",
        R"({"settings": {"terminal": {"scrollback": -1}}})",
        R"({"settings": {"terminal": {"scrollback": -0}}})",
        R"({"settings": {"resources": {"intervalMs": -0}}})",
        R"({"settings": {"version": -0}})",
        R"({"settings": {"terminal": {"fontSize": "20"}}})",
        R"({"settings": {"terminal": {"fontSize": 1e400}}})",
        R"({"settings": {"terminal": {"fontSize": 13, "fontSize": 13}}})",
        R"({"settings": {"version": 2, "version": 2}})",
        R"({"settings": {"window": {"startMaximized": null}}})",
        R"({"settings": {"updates": [true, false]}})",
        R"({"settings", 1})",
        R"({"workspaces": {"workspaces": {}}})",
        R"({"workspaces": {"workspaces": [{"id": "w1"}]}})",
        R"({"workspaces": {"workspaces": [{"name": "A"}]}})",
        R"({"workspaces": {"workspaces": [{"id": "w1", "name": "A", "id": "w1"}]}})",
        R"({"workspaces": {"workspaces": [{"id": "w1", "name": "A", "split": "0.5"}]}})",
        R"({"workspaces": {"workspaces": [{"id": "w1", "name": "A", "parked": 0}]}})",
        R"({"workspaces": {"workspaces": [{"id": "w1", "name": "A", "activePaneId": 1}]}})",
        R"({"workspaces": {"activeByWindow": {"main": null}}})",
        with_workspace_member("\"layout\": null"),
        with_workspace_member("\"layout\": 5"),
        with_workspace_member("\"layout\": {\"grid\": 1}"),
        with_workspace_member("\"layout\": {\"grid\": null, \"rows\": null}"),
        with_workspace_member("\"layout\": [\"grid\"]"),
        with_pane(R"({"id": "p1", "color": 3})"),
        with_pane(R"({"id": "p1", "color": true})"),
        with_pane(R"({"id": "p1", "color": ["cyan"]})"),
        with_pane("[]"),
        with_pane(R"(["p1", "", "", null, 5])"),
        with_pane(R"({"name": "x"})"),
        with_pane("\"p1\""),
        R"({"windowBounds": {"main": {"x": 0, "y": 0, "width": 10}}})",
        R"({"windowBounds": {"main": {"x": null, "y": 0, "width": 10, "height": 10}}})",
        R"({"windowBounds": {"main": [0, 0, 10]}})",
        R"({"widgetBounds": []})",
        R"({"paneCwds": {"p1": 3}})",
        R"({"paneCwds": {"p1": "\ud800"}})",
        "{\"paneCwds\": {\"p1\": \"\xff\"}}",
    };
    // Only failure is checked here, not the message, so reordering the checks inside the reader
    // does not break this test.
    for (const auto& text : bad) EXPECT_FALSE(StoreData::deserialize(text).ok()) << text;
}

TEST(StoreFormat, ErrorsNameTheFirstMissingMemberAndWhere) {
    auto missing = StoreData::deserialize("{\"windowBounds\": {\"main\": {\"x\": 1}}}");
    ASSERT_FALSE(missing.ok());
    // The error names y, the first missing field after x. The inner object's closing brace is the
    // 34th character, so column 35 is the position just after it, where the object is found
    // incomplete.
    EXPECT_EQ(missing.error().text(), "missing field `y` in struct WindowBounds at line 1, column 35");
}
