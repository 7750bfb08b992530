/*
 * Maps pointer positions in window pixels to grid cells, and turns mouse buttons and the wheel
 * into reports for the shell or into scrolls of the view. pixel_to_grid_point yields a PointerCell
 * whose column and viewport row are what the report builders take. take_wheel_steps turns raw
 * deltas into whole steps through an accumulator the caller keeps from one event to the next, and
 * wheel_action then chooses between reports, arrow keys and a display scroll. Both report builders
 * end in encode_report, which picks the SGR or the X10 byte form from the modes.
 */
#include "terminal/input_mouse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace korvix::input {
namespace {

// A fast flick can deliver dozens of lines in one event; more than this per event only floods
// the shell with reports.
constexpr int kMaxWheelSteps = 10;

// The classic encoding adds 32 to every value and sends it as one byte.
constexpr int kX10MaxPosition = 255 - 32;

// Floors a cell coordinate into [lo, hi]; NaN or infinity gives lo. For example -0.3 floors to -1
// and is clamped to 0.
int clamp_floor(double v, int lo, int hi) {
    if (!std::isfinite(v)) return lo;
    const double f = std::floor(v);
    if (f < lo) return lo;
    if (f > hi) return hi;
    return static_cast<int>(f);
}

int modifier_bits(const Modifiers& mods) { return (mods.alt ? 8 : 0) + (mods.ctrl ? 16 : 0); }

// Takes 0-based cells and sends them 1-based. SGR keeps the button code on release and marks it
// with a final m instead of M, so a left press at column 4, row 1 is ESC [ < 0 ; 5 ; 2 M. X10 has
// no release marker, so release_code is sent in its place.
std::string encode_report(int code, bool press, int release_code, int column, int row, const InputModes& modes) {
    const int x = column + 1, y = row + 1;
    if (modes.mouse_sgr) {
        return "\x1b[<" + std::to_string(code) + ';' + std::to_string(x) + ';' + std::to_string(y) +
               (press ? 'M' : 'm');
    }
    // X10 sends each value as one byte of 32 plus the value, so positions past 223 are not sent at
    // all.
    if (x < 1 || y < 1 || x > kX10MaxPosition || y > kX10MaxPosition) return {};
    std::string out = "\x1b[M";
    out += static_cast<char>(32 + (press ? code : release_code));
    out += static_cast<char>(32 + x);
    out += static_cast<char>(32 + y);
    return out;
}

}  // namespace

PointerCell pixel_to_grid_point(const GridMetrics& g, float x, float y) {
    PointerCell p;
    // The negated tests also catch NaN sizes; in that case p stays at the top-left cell.
    if (!(g.cell_width > 0) || !(g.cell_height > 0)) return p;
    const double dx = static_cast<double>(x) - g.origin_x;
    const double dy = static_cast<double>(y) - g.origin_y;
    p.column = clamp_floor(dx / g.cell_width, 0, std::max(g.columns - 1, 0));
    p.row = clamp_floor(dy / g.cell_height, 0, std::max(g.screen_lines - 1, 0));
    p.line = p.row - g.display_offset;
    // Compares the offset inside the cell with half its width: with cell_width 8 and dx 13 the
    // column is 1 and the offset is 5, at least 4, so Right. A pointer to the left of the origin
    // gets a negative offset and is Left.
    p.side = dx - p.column * static_cast<double>(g.cell_width) >= g.cell_width / 2.0 ? Side::Right : Side::Left;
    return p;
}

bool reports_mouse(const Modifiers& mods, const InputModes& modes) { return modes.mouse_reporting() && !mods.shift; }

std::string mouse_button_report(MouseButton button, bool press, int column, int row, const Modifiers& mods,
                                const InputModes& modes) {
    if (!modes.mouse_reporting()) return {};
    const int bits = modifier_bits(mods);
    // Left is 0 and Right is 2; Alt adds 8 and Ctrl adds 16, so Ctrl with the right button is 18.
    const int code = (button == MouseButton::Left ? 0 : 2) + bits;
    // X10 releases do not say which button went up.
    return encode_report(code, press, 3 + bits, column, row, modes);
}

std::string wheel_report_bytes(int lines, int column, int row, const Modifiers& mods, const InputModes& modes) {
    if (!modes.mouse_reporting()) return {};
    // 64 means wheel up and 65 wheel down; lines equal to 0 counts as down.
    const int code = (lines > 0 ? 64 : 65) + modifier_bits(mods);
    return encode_report(code, true, code, column, row, modes);
}

int take_wheel_steps(float& accumulator, WheelDelta delta, float cell_height) {
    if (!(cell_height > 0)) return 0;
    // Pixel deltas are turned into lines first: 30 px with a cell height of 12 is 2.5, plus a
    // carried 0.6 gives 3.1, which returns 3 and carries 0.1.
    const float t = (delta.in_pixels ? delta.dy / cell_height : delta.dy) + accumulator;
    // A bogus delta must not poison every later wheel event.
    if (!std::isfinite(t)) {
        accumulator = 0;
        return 0;
    }
    constexpr float kMax = static_cast<float>(std::numeric_limits<int32_t>::max());
    const float whole = std::trunc(t);
    // The bound is tested while the value is still a float, since converting a float outside int's
    // range is undefined.
    if (whole >= kMax || whole <= -kMax) {
        // Saturated: there is no meaningful fraction left to carry.
        accumulator = 0;
        return whole > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    }
    const int n = static_cast<int>(whole);
    // trunc rounds toward zero, so -2.7 returns -2 and carries -0.7. Below one whole step the full
    // sum is kept.
    accumulator = n == 0 ? t : t - whole;
    return n;
}

WheelAction wheel_action(int steps, const PointerCell& at, const Modifiers& mods, const InputModes& modes) {
    WheelAction a;
    if (steps == 0) return a;
    // Caps the repeat count at kMaxWheelSteps. Negative steps are widened to int64 before
    // negation, so INT32_MIN does not overflow.
    const int k = steps > 0 ? std::min(steps, kMaxWheelSteps)
                            : static_cast<int>(std::min<int64_t>(-static_cast<int64_t>(steps), kMaxWheelSteps));
    if (reports_mouse(mods, modes)) {
        const std::string one = wheel_report_bytes(steps, at.column, at.row, mods, modes);
        for (int i = 0; i < k; ++i) a.bytes += one;
    } else if (modes.alt_screen) {
        // Pagers and editors on the alternate screen have no history to scroll: send arrows.
        if (modes.alt_scroll) {
            // Arrows take the SS3 form in application cursor mode, like the arrow keys do;
            // positive steps send up.
            const std::string arrow{'\x1b', modes.app_cursor ? 'O' : '[', steps > 0 ? 'A' : 'B'};
            for (int i = 0; i < k; ++i) a.bytes += arrow;
        }
    } else {
        // The full step count is passed on, not the capped k.
        a.scroll_lines = steps;
    }
    return a;
}

}  // namespace korvix::input
