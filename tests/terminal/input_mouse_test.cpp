// Pointer mapping, mouse and wheel reports, wheel accumulation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "terminal/input_mouse.h"

namespace korvix::input {
namespace {

// Click tracking alone turns reports on. The sgr flag chooses between the SGR form ESC[<b;x;yM/m
// and the classic ESC[M form with three single bytes.
InputModes tracking(bool sgr = true) {
    InputModes m;
    m.mouse_click = true;
    m.mouse_sgr = sgr;
    return m;
}

// Win and Fn stay false. Only Shift, Alt and Ctrl matter to mouse reports.
Modifiers with(bool ctrl, bool alt, bool shift = false) {
    Modifiers m;
    m.ctrl = ctrl;
    m.alt = alt;
    m.shift = shift;
    return m;
}

// Builds the classic report: ESC[M, then the button code, column and row, each added to 32 and
// sent as one byte. The callers pass 1-based positions, so x10(0, 5, 3) is ESC[M followed by the
// bytes 32, 37 and 35.
std::string x10(int code, int x, int y) {
    return std::string("\x1b[M") + static_cast<char>(32 + code) + static_cast<char>(32 + x) + static_cast<char>(32 + y);
}

// Cells are zero-based on input and 1-based in the report. The button code is 0 for Left and 2 for
// Right, plus 8 for Alt and 16 for Ctrl. So Left with Ctrl+Alt gives 0+8+16 = 24, and Right with
// Alt gives 2+8 = 10. A release keeps the code and ends in 'm' instead of 'M'.
TEST(InputMouseReport, SgrPressAndRelease) {
    const InputModes m = tracking();
    EXPECT_EQ(mouse_button_report(MouseButton::Left, true, 4, 2, {}, m), "\x1b[<0;5;3M");
    EXPECT_EQ(mouse_button_report(MouseButton::Left, false, 4, 2, {}, m), "\x1b[<0;5;3m");
    EXPECT_EQ(mouse_button_report(MouseButton::Left, true, 4, 2, with(true, true), m), "\x1b[<24;5;3M");
    EXPECT_EQ(mouse_button_report(MouseButton::Left, false, 4, 2, with(true, true), m), "\x1b[<24;5;3m");
    EXPECT_EQ(mouse_button_report(MouseButton::Right, true, 0, 0, with(false, true), m), "\x1b[<10;1;1M");
    EXPECT_EQ(mouse_button_report(MouseButton::Right, false, 0, 0, with(true, false), m), "\x1b[<18;1;1m");
    // Shift is never encoded.
    EXPECT_EQ(mouse_button_report(MouseButton::Left, true, 4, 2, with(false, false, true), m), "\x1b[<0;5;3M");
    // Large positions are fine in SGR form.
    EXPECT_EQ(mouse_button_report(MouseButton::Left, true, 299, 249, {}, m), "\x1b[<0;300;250M");
}

TEST(InputMouseReport, AnyTrackingModeTurnsReportingOn) {
    // Each pass turns on exactly one of the three tracking flags, so that each flag is shown to be
    // enough by itself.
    for (int mode = 0; mode < 3; ++mode) {
        InputModes m;
        m.mouse_sgr = true;
        (mode == 0 ? m.mouse_click : mode == 1 ? m.mouse_button : m.mouse_any) = true;
        EXPECT_TRUE(m.mouse_reporting());
        EXPECT_EQ(mouse_button_report(MouseButton::Left, true, 0, 0, {}, m), "\x1b[<0;1;1M");
    }
    // SGR encoding alone is not a request for reports.
    InputModes sgr_only;
    sgr_only.mouse_sgr = true;
    EXPECT_FALSE(sgr_only.mouse_reporting());
    EXPECT_EQ(mouse_button_report(MouseButton::Left, true, 4, 2, {}, sgr_only), "");
    EXPECT_EQ(wheel_report_bytes(1, 4, 2, {}, sgr_only), "");
}

TEST(InputMouseReport, ClassicFormWithoutSgr) {
    // In the classic form a release always sends code 3 plus the modifier bits, so Right released
    // with Alt is 3+8 = 11. Column 222 becomes 223, which is sent as byte 255, the largest there
    // is; column 223 would need 256, so nothing is sent. Wheel up is 64, and wheel down with Ctrl
    // is 65+16 = 81.
    const InputModes m = tracking(false);
    EXPECT_EQ(mouse_button_report(MouseButton::Left, true, 4, 2, {}, m), x10(0, 5, 3));
    EXPECT_EQ(mouse_button_report(MouseButton::Right, true, 4, 2, with(true, false), m), x10(18, 5, 3));
    // Releases do not name the button.
    EXPECT_EQ(mouse_button_report(MouseButton::Left, false, 4, 2, {}, m), x10(3, 5, 3));
    EXPECT_EQ(mouse_button_report(MouseButton::Right, false, 4, 2, with(false, true), m), x10(11, 5, 3));
    // The largest position one byte can carry, and the first it cannot.
    EXPECT_EQ(mouse_button_report(MouseButton::Left, true, 222, 222, {}, m), x10(0, 223, 223));
    EXPECT_EQ(mouse_button_report(MouseButton::Left, true, 223, 0, {}, m), "");
    EXPECT_EQ(mouse_button_report(MouseButton::Left, true, 0, 223, {}, m), "");
    EXPECT_EQ(wheel_report_bytes(1, 4, 2, {}, m), x10(64, 5, 3));
    EXPECT_EQ(wheel_report_bytes(-1, 4, 2, with(true, false), m), x10(81, 5, 3));
}

TEST(InputMouseReport, WheelSgr) {
    // Only the sign of the delta reaches the report: positive gives 64 (up), negative gives 65
    // (down), and a delta of 3 still yields one report. Ctrl+Alt adds 24, so 64 becomes 88.
    const InputModes m = tracking();
    EXPECT_EQ(wheel_report_bytes(3, 4, 2, {}, m), "\x1b[<64;5;3M");
    EXPECT_EQ(wheel_report_bytes(-3, 4, 2, {}, m), "\x1b[<65;5;3M");
    EXPECT_EQ(wheel_report_bytes(1, 0, 0, with(true, true), m), "\x1b[<88;1;1M");
}

// Column is (x - origin_x) / cell_width, and row is found the same way with the height. Side is
// Right once the pointer is half a cell or more into the cell. The results are clamped to the
// grid, and line = row - display_offset.
TEST(InputPointerMapping, CellsSidesAndClamping) {
    GridMetrics g;
    g.origin_x = 10;
    g.origin_y = 20;
    g.cell_width = 8;
    g.cell_height = 16;
    g.columns = 80;
    g.screen_lines = 24;
    struct Row {
        float x, y;
        int offset;
        int line, column, row;
        Side side;
    };
    const Row rows[] = {
        {10, 20, 0, 0, 0, 0, Side::Left},
        {10 + 4 * 8 + 3.9f, 20 + 2 * 16 + 1, 0, 2, 4, 2, Side::Left},
        {10 + 4 * 8 + 4, 20 + 2 * 16 + 1, 0, 2, 4, 2, Side::Right},  // half a cell counts as right
        {0, 0, 0, 0, 0, 0, Side::Left},                              // above and left of the grid
        {5000, 5000, 0, 23, 79, 23, Side::Right},                    // past the last cell
        {10, 20 + 5 * 16, 7, -2, 0, 5, Side::Left},                  // scrolled back into history
    };
    for (const auto& r : rows) {
        g.display_offset = r.offset;
        const PointerCell p = pixel_to_grid_point(g, r.x, r.y);
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
        EXPECT_EQ(p.line, r.line);
        EXPECT_EQ(p.column, r.column);
        EXPECT_EQ(p.row, r.row);
        EXPECT_EQ(p.side, r.side);
    }
    // A NaN coordinate must not reach the integer conversion as is; it lands in column 0.
    const PointerCell nan = pixel_to_grid_point(g, std::nanf(""), 40);
    EXPECT_EQ(nan.column, 0);
    // Before the first paint there is no cell size: everything maps to the top-left cell.
    g.cell_width = 0;
    const PointerCell p = pixel_to_grid_point(g, 500, 500);
    EXPECT_EQ(p.line, 0);
    EXPECT_EQ(p.column, 0);
    EXPECT_EQ(p.side, Side::Left);
}

TEST(InputWheelSteps, FractionsCarryOver) {
    float acc = 0;
    EXPECT_EQ(take_wheel_steps(acc, {2.5f, false}, 16), 2);
    EXPECT_FLOAT_EQ(acc, 0.5f);
    EXPECT_EQ(take_wheel_steps(acc, {0.5f, false}, 16), 1);
    EXPECT_FLOAT_EQ(acc, 0.0f);
    // Pixels are divided by the cell height.
    EXPECT_EQ(take_wheel_steps(acc, {40, true}, 16), 2);
    EXPECT_FLOAT_EQ(acc, 0.5f);
    // Small opposite movements cancel before a step is taken.
    EXPECT_EQ(take_wheel_steps(acc, {-0.75f, false}, 16), 0);
    EXPECT_FLOAT_EQ(acc, -0.25f);
    EXPECT_EQ(take_wheel_steps(acc, {-0.75f, false}, 16), -1);
    EXPECT_FLOAT_EQ(acc, 0.0f);
}

TEST(InputWheelSteps, BadInputNeitherStepsNorPoisonsTheAccumulator) {
    float acc = 0.25f;
    // A zero cell height yields no step and leaves the earlier fraction untouched, even when the
    // delta is in lines.
    EXPECT_EQ(take_wheel_steps(acc, {3, false}, 0), 0);
    EXPECT_FLOAT_EQ(acc, 0.25f);
    // NaN clears the accumulator to 0. After the clamped 1e30 and after -infinity, a plain 1.0
    // gives exactly 1 again, so no huge or infinite remainder is kept.
    EXPECT_EQ(take_wheel_steps(acc, {std::nanf(""), false}, 16), 0);
    EXPECT_EQ(acc, 0.0f);
    EXPECT_EQ(take_wheel_steps(acc, {1e30f, false}, 16), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(take_wheel_steps(acc, {1.0f, false}, 16), 1);
    EXPECT_EQ(take_wheel_steps(acc, {-std::numeric_limits<float>::infinity(), false}, 16), 0);
    EXPECT_EQ(take_wheel_steps(acc, {1.0f, false}, 16), 1);
}

// Reports use the viewport row (2, so y = 3), not the history line -3.
TEST(InputWheelAction, ReportsArrowsOrDisplayScroll) {
    PointerCell at;
    at.column = 4;
    at.row = 2;
    at.line = -3;  // scrolled back: reports carry the viewport row
    const std::string up = "\x1b[<64;5;3M";

    // 25 steps become only ten reports, and the display does not scroll while the shell tracks the
    // mouse.
    WheelAction a = wheel_action(25, at, {}, tracking());
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += up;
    EXPECT_EQ(a.bytes, ten);  // at most ten per event
    EXPECT_EQ(a.scroll_lines, 0);

    a = wheel_action(-2, at, {}, tracking());
    EXPECT_EQ(a.bytes, "\x1b[<65;5;3M\x1b[<65;5;3M");

    // On the alternate screen with alt_scroll, each step becomes an arrow key in the form set by
    // the cursor-key mode. Without alt_scroll nothing is sent or scrolled.
    InputModes alt;
    alt.alt_screen = true;
    alt.alt_scroll = true;
    alt.app_cursor = true;
    EXPECT_EQ(wheel_action(3, at, {}, alt).bytes, "\x1bOA\x1bOA\x1bOA");
    alt.app_cursor = false;
    EXPECT_EQ(wheel_action(-2, at, {}, alt).bytes, "\x1b[B\x1b[B");
    alt.alt_scroll = false;
    a = wheel_action(3, at, {}, alt);
    EXPECT_EQ(a.bytes, "");
    EXPECT_EQ(a.scroll_lines, 0);

    // The normal screen scrolls the display by every step, not only ten.
    a = wheel_action(25, at, {}, InputModes{});
    EXPECT_EQ(a.bytes, "");
    EXPECT_EQ(a.scroll_lines, 25);

    // Shift bypasses the shell's mouse tracking.
    a = wheel_action(-4, at, with(false, false, true), tracking());
    EXPECT_EQ(a.bytes, "");
    EXPECT_EQ(a.scroll_lines, -4);
    EXPECT_TRUE(reports_mouse({}, tracking()));
    EXPECT_FALSE(reports_mouse(with(false, false, true), tracking()));

    alt.alt_scroll = true;
    // INT_MIN steps are still capped at ten down arrows of three bytes each, 30 bytes in all, with
    // no overflow from negating the count.
    EXPECT_EQ(wheel_action(std::numeric_limits<int>::min(), at, {}, alt).bytes.size(), 30u);
}

}  // namespace
}  // namespace korvix::input
