// What the view paints (colours, cursor shapes, selection, matches), how it resizes the
// console and the emulator, and the output pump: order, title, folder and the one exit.
#include "terminal_view_test_util.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>

#include "terminal/view/find_bar.h"

namespace korvix::uitest {
namespace {

QRgb hex(uint32_t v) { return qRgb(v >> 16, (v >> 8) & 0xFF, v & 0xFF); }

// a over b with alpha a_alpha, per channel.
QRgb over(QRgb a, double alpha, QRgb b) {
    auto ch = [&](int x, int y) { return static_cast<int>(std::lround(alpha * x + (1 - alpha) * y)); };
    return qRgb(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)));
}

bool near(QRgb a, QRgb b) {
    constexpr int tolerance = 3;
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

#define EXPECT_COLOR(actual, expected)                                                                     \
    EXPECT_PRED2(near, actual, expected) << std::hex << "actual #" << (actual & 0xFFFFFF) << " expected #" \
                                         << (expected & 0xFFFFFF)

constexpr uint32_t kBg = 0x141414, kCursor = 0x52E5F1, kRed = 0xEF7A7A;

class PaintTest : public ViewTest {
protected:
    QImage shot() { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRgb at(const QImage& img, QPointF p) { return img.pixel(p.toPoint()); }
    // A point inside a cell, as fractions of the cell.
    QPointF in_cell(int column, int row, float fx = 0.5f, float fy = 0.5f) {
        const TerminalGeometry g = view->geometry_snapshot();
        return QPointF(g.grid_x + (column + fx) * g.cell_width, g.grid_y + (row + fy) * g.cell_height);
    }
};

TEST_F(PaintTest, BackgroundsAndColouredCells) {
    feed("\x1b[41m   \x1b[0m \x1b[48;5;196m \x1b[0m\x1b[7m \x1b[0m");
    const QImage img = shot();
    EXPECT_COLOR(at(img, {2, 2}), hex(kBg));
    EXPECT_COLOR(at(img, in_cell(1, 0)), hex(kRed));
    EXPECT_COLOR(at(img, in_cell(4, 0)), hex(0xFF0000));  // the cube stays
    EXPECT_COLOR(at(img, in_cell(5, 0)), hex(0xE6E6E6));  // inverse: the foreground as background
    EXPECT_COLOR(at(img, in_cell(10, 3)), hex(kBg));
}

TEST_F(PaintTest, CursorShapesFocusedAndNot) {
    feed("ab");
    ASSERT_TRUE(view->has_focus_in_window());
    QImage img = shot();
    EXPECT_COLOR(at(img, in_cell(2, 0)), hex(kCursor));  // block

    feed("\x1b[5 q");  // beam
    img = shot();
    EXPECT_COLOR(at(img, in_cell(2, 0, 0.02f)), hex(kCursor));
    EXPECT_COLOR(at(img, in_cell(2, 0, 0.7f)), hex(kBg));

    feed("\x1b[3 q");  // underline
    img = shot();
    EXPECT_COLOR(at(img, in_cell(2, 0, 0.5f, 0.97f)), hex(kCursor));
    EXPECT_COLOR(at(img, in_cell(2, 0)), hex(kBg));

    // Without the focus: an outline whatever the shape.
    view->clearFocus();
    img = shot();
    const TerminalGeometry g = view->geometry_snapshot();
    EXPECT_COLOR(at(img, QPointF(g.grid_x + 2 * g.cell_width + g.cell_width / 2, g.grid_y + 0.2)), hex(kCursor));
    EXPECT_COLOR(at(img, in_cell(2, 0)), hex(kBg));

    // Hidden by the shell: nothing.
    feed("\x1b[?25l");
    img = shot();
    EXPECT_COLOR(at(img, QPointF(g.grid_x + 2 * g.cell_width + g.cell_width / 2, g.grid_y + 0.2)), hex(kBg));
}

TEST_F(PaintTest, TheConfiguredCursorStyleIsPaintedUntilAProgramAsksForAnother) {
    // Probes: the bar's left edge, the underline's band, the block's centre.
    struct Case {
        CursorStyle style;
        bool left_edge, bottom_band, centre;
    };
    const Case cases[] = {{CursorStyle::Bar, true, false, false},
                          {CursorStyle::Underline, false, true, false},
                          {CursorStyle::Block, true, true, true}};
    auto check = [&](const Case& k, const char* when) {
        const QImage img = shot();
        auto lit = [&](QPointF p) { return near(at(img, p), hex(kCursor)); };
        EXPECT_EQ(lit(in_cell(2, 0, 0.02f)), k.left_edge) << static_cast<int>(k.style) << when;
        EXPECT_EQ(lit(in_cell(2, 0, 0.5f, 0.97f)), k.bottom_band) << static_cast<int>(k.style) << when;
        EXPECT_EQ(lit(in_cell(2, 0)), k.centre) << static_cast<int>(k.style) << when;
    };
    for (const Case& k : cases) {
        config.cursor_style = k.style;
        make_view(nullptr);
        feed("ab");
        check(k, " at start");
    }
    // Changed live; a program's request wins until it asks for the default again.
    for (const Case& k : cases) {
        config.cursor_style = k.style;
        view->apply_config(config);
        check(k, " applied");
    }
    feed("\x1b[3 q");
    check(cases[1], " asked for");
    feed("\x1b[0 q");
    check(cases[2], " default again");
}

TEST_F(PaintTest, SelectionAndSearchMatches) {
    feed("find x here x");
    view->select_all();
    QImage img = shot();
    const QRgb selected = over(hex(kCursor), 0.35, hex(kBg));
    EXPECT_COLOR(at(img, in_cell(20, 2)), selected);
    view->core().select_all();
    {
        std::lock_guard lock(view->core().mutex());
        view->core().term().clear_selection();
    }
    img = shot();
    EXPECT_COLOR(at(img, in_cell(20, 2)), hex(kBg));  // repainted without it

    view->open_find();
    view->find_bar()->set_query("x");
    ASSERT_EQ(view->find_bar()->matches()->size(), 2u);
    img = shot();
    const QRgb current = over(hex(0xFF8C1A), 170.0 / 255, hex(kBg));
    const QRgb other = over(hex(0xFFD33D), 102.0 / 255, hex(kBg));
    const size_t cur = *view->find_bar()->current();

    const int cur_col = cur == 0 ? 5 : 12, other_col = cur == 0 ? 12 : 5;
    // Sample the cell's lower edge, away from the glyph.
    EXPECT_COLOR(at(img, in_cell(cur_col, 0, 0.5f, 0.93f)), current);
    EXPECT_COLOR(at(img, in_cell(other_col, 0, 0.5f, 0.93f)), other);
}

TEST_F(PaintTest, AFractionalFontSizePaintsBetweenTheWholeSizesAroundIt) {
    // Glyph runs (M), text shaped by Qt (e with a combining acute) and the cell, at 13, 13.5
    // and 14 px: each measure of 13.5 lies strictly between the other two.
    struct Frame {
        float cell_width = 0, cell_height = 0;
        long glyph_ink = 0, cluster_ink = 0;
    };
    auto frame_at = [&](double size) {
        config.font_size = size;
        make_view(nullptr);
        feed(
            "MMMMMMMMMM e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81\r\n");
        const QImage img = shot();
        const TerminalGeometry g = view->geometry_snapshot();
        // Darkness against the background over whole pixel columns of cells [from, to) on row 0.
        auto ink = [&](int from, int to) {
            long sum = 0;
            const int x0 = static_cast<int>(std::floor(g.grid_x + from * g.cell_width));
            const int x1 = static_cast<int>(std::ceil(g.grid_x + to * g.cell_width));
            for (int y = static_cast<int>(g.grid_y); y < static_cast<int>(g.grid_y + g.cell_height); ++y)
                for (int x = x0; x < x1; ++x) sum += std::abs(qGray(img.pixel(x, y)) - qGray(hex(kBg)));
            return sum;
        };
        return Frame{g.cell_width, g.cell_height, ink(0, 10), ink(11, 15)};
    };
    const Frame small = frame_at(13), half = frame_at(13.5), large = frame_at(14);
    EXPECT_LT(small.cell_width, half.cell_width);
    EXPECT_LT(half.cell_width, large.cell_width);
    EXPECT_LT(small.cell_height, half.cell_height);
    EXPECT_LT(half.cell_height, large.cell_height);
    EXPECT_LT(small.glyph_ink, half.glyph_ink);
    EXPECT_LT(half.glyph_ink, large.glyph_ink);
    EXPECT_LT(small.cluster_ink, half.cluster_ink);
    EXPECT_LT(half.cluster_ink, large.cluster_ink);
}

TEST_F(PaintTest, CombiningMarksAreDrawnWithTheirBaseCharacter) {
    config.font_size = 26;  // marks of a fair size
    make_view(nullptr);
    const TerminalGeometry g = view->geometry_snapshot();
    // The band of a cell above its lower-case letters: a mark over n or e inks it, the letter
    // alone does not.
    QFont font(QString::fromStdString(config.font_family));
    font.setPixelSize(26);
    const QFontMetricsF m(font);
    const double baseline = (g.cell_height - m.ascent() - m.descent()) / 2 + m.ascent();
    auto ink_above_letters = [&](const QImage& img, int column, QRgb paper) {
        int n = 0;
        for (int y = static_cast<int>(g.grid_y) + 1; y < static_cast<int>(g.grid_y + baseline - m.xHeight() - 2); ++y)
            for (int x = static_cast<int>(g.grid_x + column * g.cell_width) + 1;
                 x < static_cast<int>(g.grid_x + (column + 1) * g.cell_width); ++x)
                if (!near(img.pixel(x, y), paper)) ++n;
        return n;
    };
    // n, then n with a diaeresis (U+0308).
    feed("n n\xcc\x88");
    QImage img = shot();
    EXPECT_EQ(ink_above_letters(img, 0, hex(kBg)), 0);
    EXPECT_GT(ink_above_letters(img, 2, hex(kBg)), 4);
    // Under the focused block cursor the pair is drawn again, in the background colour.
    feed("\x1b[2J\x1b[He\x1b[H");
    EXPECT_EQ(ink_above_letters(shot(), 0, hex(kCursor)), 0);
    feed("\x1b[2J\x1b[He\xcc\x81\x1b[H");
    EXPECT_GT(ink_above_letters(shot(), 0, hex(kCursor)), 4);
}

TEST_F(PaintTest, BoxDrawingJoinsAndBlocksFillTheirCells) {
    const QRgb fg = hex(0xE6E6E6), bg = hex(kBg);
    struct Case {
        float size, line_height;
    };
    for (const Case k : {Case{13, 1.25f}, Case{11, 1.0f}, Case{17, 1.6f}, Case{24, 1.37f}}) {
        config.font_size = k.size;
        config.line_height = k.line_height;
        make_view(nullptr);
        // A column of light verticals (the last from the DEC graphics set), a row of
        // horizontals, two full blocks on top of each other and an upper half block.
        feed(
            "\xe2\x94\x82\r\n\xe2\x94\x82\r\n\xe2\x94\x82\r\n\x1b(0x\x1b(B\r\n\r\n"
            "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"
            "\x1b[1;6H\xe2\x96\x88\x1b[2;6H\xe2\x96\x88\x1b[1;8H\xe2\x96\x80\x1b[12;30H");
        const QImage img = shot();
        const TerminalGeometry g = view->geometry_snapshot();
        auto top = [&](int row) { return static_cast<int>(std::lround(g.grid_y + row * g.cell_height)); };
        auto left = [&](int col) { return static_cast<int>(std::lround(g.grid_x + col * g.cell_width)); };
        const std::string where = std::to_string(k.size) + " px, line height " + std::to_string(k.line_height);

        // The pixel column through the line's middle, inked from the top of the first row to
        // the bottom of the fourth; likewise the pixel row through the horizontals.
        int x = left(0);
        while (x < left(1) && near(img.pixel(x, (top(0) + top(1)) / 2), bg)) ++x;
        ASSERT_LT(x, left(1)) << where;
        int gaps = 0;
        for (int y = top(0); y < top(4); ++y) gaps += near(img.pixel(x, y), bg);
        EXPECT_EQ(gaps, 0) << "vertical line, " << where;

        int y = top(5);
        while (y < top(6) && near(img.pixel((left(0) + left(1)) / 2, y), bg)) ++y;
        ASSERT_LT(y, top(6)) << where;
        gaps = 0;
        for (int xx = left(0); xx < left(3); ++xx) gaps += near(img.pixel(xx, y), bg);
        EXPECT_EQ(gaps, 0) << "horizontal line, " << where;

        int unfilled = 0;
        for (int yy = top(0); yy < top(2); ++yy)
            for (int xx = left(5); xx < left(6); ++xx) unfilled += !near(img.pixel(xx, yy), fg);
        EXPECT_EQ(unfilled, 0) << "full blocks, " << where;
        const int middle = (top(0) + top(1)) / 2;
        EXPECT_COLOR(img.pixel((left(7) + left(8)) / 2, top(0)), fg) << where;
        EXPECT_COLOR(img.pixel((left(7) + left(8)) / 2, middle - 2), fg) << where;
        EXPECT_COLOR(img.pixel((left(7) + left(8)) / 2, middle + 2), bg) << where;
    }
}

TEST_F(PaintTest, GridFollowsTheViewSizeConsoleFirst) {
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    std::vector<size_t> columns_at_call;
    view->on_resize([&](uint64_t c, uint64_t r) {
        calls.emplace_back(c, r);
        columns_at_call.push_back(view->core().term().columns());  // the lock is the painter's
    });
    const TerminalGeometry g = view->geometry_snapshot();
    view->resize(static_cast<int>(16 + 30 * g.cell_width + 2), static_cast<int>(16 + 5 * g.cell_height + 2));
    paint();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::pair<uint64_t, uint64_t>{30, 5}));
    EXPECT_NE(columns_at_call[0], 30u);  // the hook runs before the emulator changes
    EXPECT_EQ(view->core().term().columns(), 30u);
    // Less than a cell more: no new size.
    view->resize(view->width() + 1, view->height() + 1);
    paint();
    EXPECT_EQ(calls.size(), 1u);
    // Too small for one cell: still one by one.
    view->resize(10, 10);
    paint();
    EXPECT_EQ(calls.back(), (std::pair<uint64_t, uint64_t>{1, 1}));
}

TEST_F(PaintTest, OnlyChangedRowsAreRepainted) {
    feed("one\r\ntwo\r\n");
    paint();
    feed("x");
    EXPECT_LE(view->rows_painted_last(), 2u);
    const QImage img = shot();
    EXPECT_COLOR(at(img, {2, 2}), hex(kBg));
}

TEST_F(PaintTest, RowsChangedInPlaceRepaintWhereTheyShowWhileScrolledBack) {
    for (int i = 0; i < 200; ++i) feed(std::to_string(i) + "\r\n");
    view->core().scroll_display(2);
    paint();
    // A progress counter rewriting screen line 1, which shows two rows lower.
    for (const char* colour : {"41", "42"}) {
        feed(std::string("\x1b[2;6H\x1b[") + colour + "m  \x1b[0m");
        const QImage img = shot();
        EXPECT_COLOR(at(img, in_cell(5, 3)), hex(colour == std::string("41") ? kRed : 0x6FD086)) << colour;
        EXPECT_COLOR(at(img, in_cell(5, 1)), hex(kBg)) << colour;
    }
}

TEST_F(PaintTest, OutputAfterAQuietFrameIsPaintedAtOnceAStreamOncePerFrame) {
    feed("$ ");
    QTest::qWait(3 * TerminalView::kFramePeriod.count());
    // A key changes nothing on screen by itself (the view is at the bottom, the cursor shown):
    // no paint that the shell's echo would have to wait behind. The echo, a moment later, is
    // painted at once, not in the next frame slot.
    const int before_key = view->paint_count();
    key(Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const int after_key = view->paint_count();
    EXPECT_EQ(after_key, before_key);
    EXPECT_EQ(take(), "a");
    view->feed_output("a");
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->paint_count(), after_key + 1);

    // Output that keeps coming is painted at most once a frame.
    QElapsedTimer clock;
    clock.start();
    const int before = view->paint_count();
    while (clock.elapsed() < 20 * TerminalView::kFramePeriod.count()) {
        view->feed_output("more output\r\n");
        QCoreApplication::processEvents();
    }
    QTest::qWait(2 * TerminalView::kFramePeriod.count());
    const int paints = view->paint_count() - before;
    EXPECT_GE(paints, 1);
    EXPECT_LE(paints, 20 + 3);
}

TEST_F(PaintTest, PumpKeepsOrderThenExitsOnce) {
    auto reader = std::make_unique<FakeReader>();
    FakeReader* r = reader.get();
    make_view(std::move(reader));
    int exits = 0;
    std::string last_line_at_exit;
    view->on_exit([&] {
        ++exits;
        vt::Row row;
        view->core().term().read_line(static_cast<int32_t>(view->core().term().cursor().line) - 1, row);
        for (const auto& c : row.cells) last_line_at_exit += static_cast<char>(c.ch);
    });
    r->push("\x1b]0;my title\x07\x1b]7;file://host/tmp/x%20y\x07");
    for (int i = 0; i < 3000; ++i) r->push(std::to_string(i) + "\r\n");
    r->finish();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view->repaint();
            return exits > 0;
        },
        5000));
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(20);
        view->repaint();
    }
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(last_line_at_exit.substr(0, 4), "2999");
    EXPECT_EQ(view->title(), "my title");
    EXPECT_EQ(view->cwd(), "/tmp/x y");
}

TEST_F(PaintTest, AnExitHookMayDropItselfWhileItRuns) {
    // What the owning session does when it is dropped from inside the hook.
    auto reader = std::make_unique<FakeReader>();
    FakeReader* r = reader.get();
    make_view(std::move(reader));
    const std::string note(64, 'n');  // long enough to live on the heap
    std::string seen;
    view->on_exit([this, note, &seen] {
        view->on_exit({});
        seen = note;
    });
    r->finish();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view->repaint();
            return !seen.empty();
        },
        5000));
    EXPECT_EQ(seen, note);
}

// A colour as colour queries answer it.
std::string rgb_answer(QRgb c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "rgb:%04x/%04x/%04x", qRed(c) * 257, qGreen(c) * 257, qBlue(c) * 257);
    return buf;
}

TEST_F(PaintTest, ColourQueriesAnswerThePaintedColours) {
    // Programs pick a light or dark scheme from these answers; they must be what the view paints,
    // under either table and after the table changes.
    for (const bool dark : {false, true}) {
        const session::TerminalPalette palette = terminal_palette(dark);
        config.colors = palette;
        if (dark) {
            view->apply_config(config);
        } else {
            make_view(nullptr);
        }
        feed("\x1b[2J\x1b[H");
        const QImage img = shot();
        take();
        feed("\x1b]11;?\x07");
        EXPECT_EQ(take(), "\x1b]11;" + rgb_answer(at(img, in_cell(10, 2))) + "\x07") << dark;
        feed("\x1b]12;?\x1b\\");
        EXPECT_EQ(take(), "\x1b]12;" + rgb_answer(at(img, in_cell(0, 0))) + "\x1b\\") << dark;
        const auto rgb = [](session::Rgb c) { return qRgb(c.r, c.g, c.b); };
        feed("\x1b]10;?\x07");
        EXPECT_EQ(take(), "\x1b]10;" + rgb_answer(rgb(palette.foreground)) + "\x07") << dark;
        feed("\x1b]4;1;?;196;?\x07");
        EXPECT_EQ(take(), "\x1b]4;1;" + rgb_answer(rgb(palette.ansi[1])) + "\x07\x1b]4;196;" +
                              rgb_answer(qRgb(0xFF, 0, 0)) + "\x07")
            << dark;
    }
}

TEST_F(PaintTest, FocusedCursorBlinksOnlyWithABlinkingStyle) {
    feed("\x1b[1 q");  // blinking block, asked for by the program
    ASSERT_TRUE(view->has_focus_in_window());
    view->repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->cursor_visible(); }, 1500));
    view->clearFocus();
    view->repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->cursor_visible(); }, 1500));
}

}  // namespace
}  // namespace korvix::uitest
