#pragma once
// Pointer positions to grid cells, and mouse and wheel reports for shells that track the mouse.
#include <string>

#include "terminal/input.h"

namespace korvix::input {

enum class MouseButton { Left, Right };

// Which half of a cell the pointer is over; selections anchor on it.
enum class Side { Left, Right };

// Where the grid lies in the view and how it is scrolled, as last painted.
struct GridMetrics {
    float origin_x = 0;  // the grid's top-left corner in window pixels
    float origin_y = 0;
    float cell_width = 0;
    float cell_height = 0;
    int columns = 0;
    int screen_lines = 0;
    int display_offset = 0;  // lines scrolled back into the history
};

struct PointerCell {
    int line = 0;    // 0 is the top line of the screen, negative lines lie in the history
    int column = 0;  // 0-based
    int row = 0;     // the viewport row (line + display offset): what reports carry
    Side side = Side::Left;
};

// The cell under a pointer position in window pixels, clamped to the grid. Before the first
// paint (no cell size yet) every position maps to the top-left cell.
PointerCell pixel_to_grid_point(const GridMetrics& grid, float x, float y);

// True when a press or wheel with these modifiers is reported to the shell rather than handled by
// the view (Shift lets the user select and scroll even while a program tracks the mouse).
bool reports_mouse(const Modifiers& mods, const InputModes& modes);

// A button press or release report for the viewport cell (column, row). SGR form when the shell
// enabled it, else the classic X10 form, which cannot carry positions past 223 (nothing is sent
// there). Alt and Ctrl are encoded, Shift never is. Empty without a tracking mode.
std::string mouse_button_report(MouseButton button, bool press, int column, int row, const Modifiers& mods,
                                const InputModes& modes);

// One wheel step report: up when lines > 0, down otherwise. Same forms as the button reports.
std::string wheel_report_bytes(int lines, int column, int row, const Modifiers& mods, const InputModes& modes);

// Turns a wheel delta into whole line steps, carrying the fraction in `accumulator` from one event
// to the next. Positive steps go toward older output. `cell_height` must be above 0, or nothing
// happens.
int take_wheel_steps(float& accumulator, WheelDelta delta, float cell_height);

// What a number of wheel steps does: bytes for the shell (reports, or arrow keys on the alternate
// screen when the shell asked for alternate scroll), or a display scroll on the normal screen.
struct WheelAction {
    std::string bytes;
    int scroll_lines = 0;  // positive toward older output; the view clamps it to the history
};
WheelAction wheel_action(int steps, const PointerCell& at, const Modifiers& mods, const InputModes& modes);

}  // namespace korvix::input
