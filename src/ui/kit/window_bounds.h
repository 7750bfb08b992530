#pragma once
// A top-level window's rectangle, read to be remembered and applied on opening; main windows and
// pop-outs keep theirs the same way.
#include <optional>

#include "model/bounds.h"
#include "model/store.h"

class QWidget;

namespace korvix {

// The rectangle to remember for `window`: its normal rectangle while maximized or full screen,
// with whether it is maximized. None while it is hidden or minimized, or its rectangle is invalid.
std::optional<WindowBounds> bounds_to_remember(const QWidget& window);

// Places `window` at `bounds` and shows it, maximized when they say so.
void show_at_bounds(QWidget& window, const OpeningBounds& bounds);

}  // namespace korvix
