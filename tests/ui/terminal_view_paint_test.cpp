// What the view paints (colours, cursor shapes, selection, matches), how it resizes the
// console and the emulator, and the output pump: order, title, folder and the one exit.
#include "tests/ui/terminal_view_test_util.h"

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

#define EXPECT_COLOR(actual, expected)                                                                  \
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
    ASSERT_TRUE(QTest::qWaitFor([&] { view->repaint(); return exits > 0; }, 5000));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { view->repaint(); return !seen.empty(); }, 5000));
    EXPECT_EQ(seen, note);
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
