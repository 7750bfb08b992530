#pragma once
// Screen rectangles of windows: where a window opens. Plain records, shared by the state that
// decides them and the widgets that apply them.

namespace korvix {

// A rectangle in logical pixels, screen coordinates.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
};

// Where a window opens and whether maximized.
struct OpeningBounds {
    Rect rect;
    bool maximized = false;
    bool operator==(const OpeningBounds&) const = default;
};

}  // namespace korvix
