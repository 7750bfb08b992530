#include "ui/kit/window_bounds.h"

#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace korvix {
namespace {

// Window rectangles are plausible by now (finite, within X11's 16 bits); clamp all the same, as a
// double outside int's range must never reach a conversion.
int to_int(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -32767.0, 32767.0)));
}

}  // namespace

std::optional<WindowBounds> bounds_to_remember(const QWidget& window) {
    // A minimized window reports no rectangle worth keeping (Windows gives -32000, -32000).
    if (!window.isVisible() || window.isMinimized()) return std::nullopt;
    const bool full = window.isFullScreen();
    const bool maximized = window.isMaximized() && !full;
    const QRect r = (maximized || full) ? window.normalGeometry() : window.geometry();
    if (!r.isValid()) return std::nullopt;
    WindowBounds b;
    b.x = r.x();
    b.y = r.y();
    b.width = r.width();
    b.height = r.height();
    b.maximized = maximized;
    return b;
}

void show_at_bounds(QWidget& window, const OpeningBounds& bounds) {
    window.setGeometry(to_int(bounds.rect.x), to_int(bounds.rect.y), to_int(bounds.rect.width),
                       to_int(bounds.rect.height));
    if (bounds.maximized)
        window.showMaximized();
    else
        window.show();
}

}  // namespace korvix
