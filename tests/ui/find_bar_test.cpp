// The terminal's find bar over a real emulator core: matches, stepping, smart case, closing.
// The emulator comes before Qt: Qt defines `emit` as a macro.
#include "terminal/view/find_bar.h"
#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <mutex>

#include "terminal/view/panel.h"
#include "ui/kit/theme_global.h"

namespace korvix {
namespace {

using vt::GridPoint;
using vt::SearchMatch;
using Clock = std::chrono::steady_clock;

// Counts the presses that reach the view, so a test can tell whether the bar swallowed a click.
class PressRecorder : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class FindBarTest : public ::testing::Test {
protected:
    FindBarTest()
        : core(40, 5, std::make_shared<TerminalEventQueue>(), 1000, CursorStyle::Block, false),
          bar((install(), core), &view) {
        view.resize(800, 300);
        bar.set_on_changed([this] { ++changes; });
        // The bar reads time through this hook, so its throttling follows now, which the tests
        // advance by hand.
        bar.set_clock([this] { return now; });
    }
    static void install() {
        if (!theme_installed()) install_theme(Theme::dark());
    }

    void feed(std::string_view bytes) { core.process_output(bytes); }
    // "N lines": each line's text, then CR LF.
    void lines(std::initializer_list<std::string_view> texts) {
        for (auto t : texts) {
            feed(t);
            feed("\r\n");
        }
    }
    size_t match_count() const { return bar.matches()->size(); }
    SearchMatch match(size_t i) const { return bar.matches()->at(i); }
    size_t display_offset() {
        std::lock_guard lock(core.mutex());
        return core.term().display_offset();
    }
    QString count_label() const { return bar.findChild<PanelText*>("find-count")->text(); }

    PressRecorder view;
    TerminalCore core;
    FindBar bar;
    Clock::time_point now{};
    int changes = 0;
};

TEST_F(FindBarTest, QueryIsLiteral) {
    lines({"a.b axb (x) x"});
    bar.open();
    bar.set_query("a.b");
    ASSERT_EQ(match_count(), 1u);
    // Match ends are inclusive: a.b covers columns 0 to 2, and axb is not matched, so the dot is
    // taken literally.
    EXPECT_EQ(match(0), (SearchMatch{{0, 0}, {0, 2}}));
    bar.set_query("(x)");
    ASSERT_EQ(match_count(), 1u);
    EXPECT_EQ(match(0), (SearchMatch{{0, 8}, {0, 10}}));
    // Regular-expression syntax is searched as plain text. None of these strings occurs in the
    // line, so each gives zero matches and the label reads No results.
    for (const char* q : {"\\", "^a", "x$", "[", "a|b", "x{2}", "#&-~"}) {
        bar.set_query(q);
        EXPECT_EQ(match_count(), 0u) << q;
        EXPECT_EQ(count_label(), "No results") << q;
    }
}

TEST_F(FindBarTest, SmartCase) {
    lines({"Hello hello HELLO", "\xc3\x89T\xc3\x89 \xc3\xa9t\xc3\xa9"});  // "ÉTÉ été"
    bar.open();
    bar.set_query("hello");
    // An all-lower-case query ignores case and finds all three; a single capital letter makes the
    // search exact.
    EXPECT_EQ(match_count(), 3u);
    bar.set_query("Hello");
    ASSERT_EQ(match_count(), 1u);
    EXPECT_EQ(match(0).start, (GridPoint{0, 0}));
    bar.set_query("\xc3\xa9t\xc3\xa9");  // an all-lower-case query of any script ignores case
    EXPECT_EQ(match_count(), 2u);
    bar.set_query("\xc3\x89T\xc3\x89");
    ASSERT_EQ(match_count(), 1u);
    EXPECT_EQ(match(0).start, (GridPoint{1, 0}));
}

TEST_F(FindBarTest, OpeningPicksFirstMatchOnDisplayElseLast) {
    lines({"foo 1", "foo 2", "x", "x", "x", "x", "x", "foo 3", "bar"});  // 5 rows: "foo 3" is on screen
    bar.set_query("foo");  // typed while closed: searched, but nothing to show yet
    bar.open();
    ASSERT_EQ(match_count(), 3u);
    // foo 1 and foo 2 lie in the history above the five visible rows, at negative line numbers.
    EXPECT_LT(match(0).start.line, 0);
    // Index 2 is foo 3, the first match on screen, so the view does not scroll.
    EXPECT_EQ(bar.current(), 2u);
    EXPECT_EQ(count_label(), "3 of 3");
    EXPECT_EQ(display_offset(), 0u);

    bar.set_query("foo ");
    bar.set_query("foo 2");  // only in the history: the last match, scrolled into view
    ASSERT_EQ(match_count(), 1u);
    EXPECT_EQ(bar.current(), 0u);
    // The view scrolls at least far enough to bring that history line onto the screen.
    EXPECT_GE(display_offset(), static_cast<size_t>(-match(0).start.line));
}

TEST_F(FindBarTest, SteppingWrapsAndScrolls) {
    lines({"ab 1", "ab 2", "x", "x", "x", "x", "x", "x", "ab 3"});
    bar.open();
    bar.set_query("ab");
    ASSERT_EQ(match_count(), 3u);
    ASSERT_EQ(bar.current(), 2u);  // the one on the screen
    changes = 0;
    bar.next();
    EXPECT_EQ(bar.current(), 0u);
    // Wrapping from the last match to the first scrolls exactly to the first match's line.
    EXPECT_EQ(display_offset(), static_cast<size_t>(-match(0).start.line));
    EXPECT_EQ(count_label(), "1 of 3");
    bar.next();
    EXPECT_EQ(bar.current(), 1u);
    bar.previous();
    bar.previous();
    EXPECT_EQ(bar.current(), 2u);
    // Each of the four steps (2 to 0, 0 to 1, 1 to 0, 0 to 2) reported one change.
    EXPECT_EQ(changes, 4);
    ASSERT_NE(bar.current_match(), nullptr);
    EXPECT_EQ(bar.current_match()->start, match(2).start);
}

TEST_F(FindBarTest, ButtonsStepAndClose) {
    lines({"q q q"});
    bar.open();
    bar.set_query("q");
    ASSERT_EQ(bar.current(), 0u);
    QTest::mouseClick(bar.findChild<PanelText*>("find-next"), Qt::LeftButton);
    EXPECT_EQ(bar.current(), 1u);
    QTest::mouseClick(bar.findChild<PanelText*>("find-prev"), Qt::LeftButton);
    QTest::mouseClick(bar.findChild<PanelText*>("find-prev"), Qt::LeftButton);
    // From index 1, two steps back pass 0 and wrap to 2.
    EXPECT_EQ(bar.current(), 2u);
    QTest::mouseClick(bar.findChild<PanelText*>("find-close"), Qt::LeftButton);
    EXPECT_FALSE(bar.is_open());
    EXPECT_FALSE(bar.isVisible());
    // Closing hides the bar and drops the matches and the current index, but keeps the query.
    EXPECT_EQ(match_count(), 0u);
    EXPECT_EQ(bar.current(), std::nullopt);
    EXPECT_EQ(bar.query(), "q");
}

TEST_F(FindBarTest, BackspaceToEmptyClearsMatchesAndCount) {
    lines({"x\xc3\xa9 x"});
    bar.open();
    bar.append_text("x\xc3\xa9");
    EXPECT_EQ(match_count(), 1u);
    bar.backspace();  // the whole two-byte character goes
    EXPECT_EQ(bar.query(), "x");
    // x alone matches both the x before the é and the x after the space.
    EXPECT_EQ(match_count(), 2u);
    bar.backspace();
    EXPECT_EQ(bar.query(), "");
    EXPECT_EQ(match_count(), 0u);
    EXPECT_EQ(bar.current(), std::nullopt);
    EXPECT_EQ(count_label(), "");
    bar.backspace();  // nothing left to remove
    EXPECT_EQ(bar.query(), "");
    bar.append_text("x ");
    // With true, backspace removed both the trailing space and the x here.
    bar.backspace(true);
    EXPECT_EQ(bar.query(), "");
}

TEST_F(FindBarTest, ClosingKeepsQueryAndReopeningSearchesAgain) {
    lines({"word"});
    bar.open();
    bar.set_query("word");
    EXPECT_EQ(match_count(), 1u);
    bar.close();
    lines({"word again"});
    bar.open();
    EXPECT_TRUE(bar.is_open());
    EXPECT_EQ(bar.query(), "word");
    EXPECT_EQ(match_count(), 2u);
    EXPECT_EQ(count_label(), "1 of 2");
}

// A selection replaces the query only when the bar opens from closed and the text is a single
// non-empty line of at most 100 bytes. A newline, 101 bytes, an empty string or an already open
// bar all keep the old query.
TEST_F(FindBarTest, SelectionFillsQueryOnlyWhenUsable) {
    bar.set_query("keep");
    bar.open(std::string("two\nlines"));
    EXPECT_EQ(bar.query(), "keep");
    bar.close();
    bar.open(std::string(101, 'x'));
    EXPECT_EQ(bar.query(), "keep");
    bar.close();
    bar.open(std::string(""));
    EXPECT_EQ(bar.query(), "keep");
    bar.close();
    bar.open(std::string(100, 'x'));
    EXPECT_EQ(bar.query(), std::string(100, 'x'));
    bar.open(std::string("already open"));
    EXPECT_EQ(bar.query(), std::string(100, 'x'));
}

TEST_F(FindBarTest, TypedAndPastedTextLoseControls) {
    bar.open();
    // Control bytes are dropped but the text after them is kept: only the escape goes, so [31m
    // remains.
    bar.append_text("\x1b[31m");
    EXPECT_EQ(bar.query(), "[31m");
    bar.set_query("");
    changes = 0;
    bar.append_text("\x01\x7f");
    EXPECT_EQ(bar.query(), "");
    // Input that strips down to nothing leaves the query unchanged and reports no change.
    EXPECT_EQ(changes, 0);
    bar.paste_text("first\x07 line\r\nsecond");
    // A paste keeps only its first line and drops the bell inside it.
    EXPECT_EQ(bar.query(), "first line");
    bar.paste_text("");
    EXPECT_EQ(bar.query(), "first line");
}

TEST_F(FindBarTest, CapsAtFiveThousandFromTheTop) {
    std::string text;
    // 6000 copies of zq fed as one stream give more matches than the 5000 that are kept.
    for (int i = 0; i < 6000; ++i) text += "zq ";
    feed(text);
    bar.open();
    bar.set_query("zq");
    ASSERT_EQ(match_count(), 5000u);
    std::lock_guard lock(core.mutex());
    // The kept matches are the earliest ones: the first starts at the topmost line still held.
    EXPECT_EQ(match(0).start, (GridPoint{core.term().topmost_line(), 0}));
    EXPECT_TRUE(count_label().endsWith(" of 5000"));
}

TEST_F(FindBarTest, StaleMatchesRefreshAtMostEvery300ms) {
    lines({"tick"});
    bar.open();
    bar.set_query("tick");
    ASSERT_EQ(match_count(), 1u);
    std::vector<Clock::time_point> searches{now};
    for (int frame = 0; frame < 20; ++frame) {  // output and a frame every 50 ms for one second
        now += std::chrono::milliseconds(50);
        lines({"tick"});
        bar.mark_dirty();
        if (bar.refresh_if_stale()) searches.push_back(now);
    }
    // A search runs only when more than refresh_interval has passed since the last one. At 300 ms
    // the gap is not yet larger, so 350 ms is the first refresh, then 700; the next would need
    // 1050, which the one-second run never reaches.
    EXPECT_EQ(searches.size(), 3u);  // at 0, 350 and 700 ms
    for (size_t i = 1; i < searches.size(); ++i) EXPECT_GT(searches[i] - searches[i - 1], FindBar::refresh_interval);
    bar.next();  // stepping searches stale matches first
    // The first line plus twenty frames of output give 21 matches once next searches the stale
    // state.
    EXPECT_EQ(match_count(), 21u);
    EXPECT_FALSE(bar.dirty());
    bar.close();
    bar.mark_dirty();  // no effect while closed
    EXPECT_FALSE(bar.dirty());
    EXPECT_FALSE(bar.refresh_if_stale());
}

TEST_F(FindBarTest, RefreshKeepsCurrentIndexCapped) {
    lines({"m m m"});
    bar.open();
    bar.set_query("m");
    bar.previous();
    ASSERT_EQ(bar.current(), 2u);
    feed(
        "\x1b[2J\x1b[H"
        "m");  // two matches disappear
    bar.mark_dirty();
    now += std::chrono::seconds(1);
    EXPECT_TRUE(bar.refresh_if_stale());
    EXPECT_EQ(match_count(), 1u);
    // The current index 2 is beyond the single remaining match, so it is clamped to 0.
    EXPECT_EQ(bar.current(), 0u);
}

TEST_F(FindBarTest, PanelKeepsLeftPressesFromTheView) {
    view.show();
    bar.open();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(4, 4));
    // A left press on the bar is kept from the view underneath; a press outside the bar reaches
    // the view.
    EXPECT_EQ(view.presses, 0);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(4, 200));
    EXPECT_EQ(view.presses, 1);
}

TEST_F(FindBarTest, PlacedAtTopRightAndPaintedInOverlayColours) {
    view.show();
    bar.open();
    EXPECT_EQ(bar.y(), 10);
    // The bar hugs the top right: 10 px down, with its right edge 16 px in from the view's edge,
    // and it stays there after the view resizes.
    EXPECT_EQ(bar.x() + bar.width(), view.width() - 16);
    EXPECT_EQ(bar.findChild<PanelText*>("find-next")->size(), QSize(22, 22));
    view.resize(500, 300);
    EXPECT_EQ(bar.x() + bar.width(), 500 - 16);

    const FindBarColors c = find_bar_colors(QColor(255, 255, 255), QColor(0, 0, 0));
    EXPECT_NEAR(c.panel_background.redF(), 0.12, 0.01);
    EXPECT_NEAR(c.secondary_text.alphaF(), 0.55, 0.01);
    bar.set_colors(c);
    const QImage img = bar.grab().toImage();
    const QColor inside = img.pixelColor(img.width() / 2, 2);  // above the children, inside the border
    // A panel background with red at about 0.12 gives 0.12 × 255 ≈ 31 in the grabbed image.
    EXPECT_NEAR(inside.red(), 31, 3);
}

TEST(MatchesBetween, FindsMatchesTouchingTheLines) {
    const std::vector<SearchMatch> m{
        {{-5, 0}, {-5, 2}}, {{-2, 38}, {-1, 1}}, {{0, 0}, {0, 1}}, {{2, 0}, {2, 3}}, {{6, 0}, {6, 1}}};
    // Indices come back as a range from the first match to one past the last match touching the
    // lines. For -1 to 3, the range takes the match ending on -1 and those on 0 and 2, but not the
    // one on 6.
    EXPECT_EQ(matches_between(m, -1, 3), (std::pair<size_t, size_t>{1, 4}));
    EXPECT_EQ(matches_between(m, -10, 10), (std::pair<size_t, size_t>{0, 5}));
    // With nothing on those lines the range is empty, placed where such matches would sit.
    EXPECT_EQ(matches_between(m, 3, 5), (std::pair<size_t, size_t>{4, 4}));
    EXPECT_EQ(matches_between({}, 0, 4), (std::pair<size_t, size_t>{0, 0}));
}

}  // namespace
}  // namespace korvix
