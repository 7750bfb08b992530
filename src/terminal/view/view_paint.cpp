// Frames: the grid is painted into a cached image, row by row as it changes; the cursor, an
// input method's composition and the panels' colours go on top of it every frame.
#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "terminal/view/context_menu.h"
#include "terminal/view/view_impl.h"

namespace korvix {

namespace {

// Whole cells that fit into a space; at least one.
size_t cells_in(float space, float cell) {
    // A non-positive cell size gives q = 0, which falls to the one-cell floor.
    const float q = cell > 0 ? space / cell : 0.0f;
    // Truncates toward zero and caps at 65535, so a huge space or a tiny cell cannot overflow the
    // cast; e.g. space 805 with cell 8 gives q = 100.6 and 100 cells.
    return q >= 1.0f ? static_cast<size_t>(std::min(q, 65535.0f)) : size_t{1};
}

}  // namespace

// Any size change drops the whole cached frame; the next paint reallocates the image if needed and
// repaints every row.
void TerminalView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    d_->cache_valid = false;
}

// Each frame drains queued events and fits the emulator to the cells the widget holds. It then
// brings the cached image up to date under the core's lock and blits it, draws the cursor and
// composition on top, and recolours the panels.
void TerminalView::paintEvent(QPaintEvent*) {
    ++d_->paints;
    drain_events();
    // Focus is sampled once per frame, and losing it closes an open context menu before anything
    // is drawn.
    d_->focused = has_focus_in_window();
    if (!d_->focused && d_->menu) close_menu();
    d_->find->refresh_if_stale();

    // Margins are taken off before dividing; e.g. width 810 with 5 px margins on each side and 8
    // px cells gives 100 columns.
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const GridPlacement at = d_->place_grid(w, h);
    const session::Margins& m = d_->config.margins;
    const size_t cols = cells_in(w - m.left - m.right, at.cell_width);
    const size_t rows = cells_in(h - m.top - m.bottom, at.cell_height);
    // Sized before painting begins, so a reallocated image is already marked invalid when
    // update_cache decides what to repaint.
    d_->size_cache(size(), devicePixelRatioF());

    QPainter out(this);
    // The lock is held until the end of the frame, covering the resize, the damage read and every
    // draw that reads the terminal.
    std::lock_guard lock(d_->core->mutex());
    vt::Terminal& term = d_->core->term();
    if (term.columns() != cols || term.screen_lines() != rows) {
        // The console first, then the emulator, so the shell's redraw meets the new grid.
        if (d_->resize_hook) d_->resize_hook(cols, rows);
        term.resize(cols, rows);
    }
    // Taken before update_cache because stale_rows compares this frame's colours with last_colors.
    const FrameColors& colors = d_->frame_colors(term);
    d_->update_cache(term, at, rows, w);
    // The cache carries the device pixel ratio, so drawing it at the origin covers the widget
    // exactly.
    out.drawImage(QPointF(0, 0), d_->cache);

    d_->paint_cursor(out, term, at);
    // Input methods keep their candidate window at the cursor.
    if (d_->focused) {
        // Same placement as the grid: origin plus cursor column and line times the cell size.
        const QRectF cursor_rect(at.x0 + term.cursor().column * at.cell_width,
                                 at.y0 + term.cursor().line * at.cell_height, at.cell_width, at.cell_height);
        // Only a moved rectangle notifies the input method, and the notification is queued to run
        // from the event loop after this paint returns.
        if (cursor_rect != d_->last_cursor_rect) {
            d_->last_cursor_rect = cursor_rect;
            QMetaObject::invokeMethod(
                this, [] { QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle); }, Qt::QueuedConnection);
        }
    }
    // Composition text is drawn only while the find bar is closed and some text is pending.
    if (!d_->find->is_open() && !d_->marked_text.isEmpty())
        d_->renderer.paint_marked_text(out, term, colors, at, d_->marked_text);
    d_->color_panels(term);
}

// The font is reloaded only when flagged dirty, which also invalidates the cache since the cell
// size may change; geometry records the widget rectangle, the grid origin and the cell size.
GridPlacement TerminalView::Impl::place_grid(float width, float height) {
    if (font_dirty) {
        renderer.set_font(QString::fromStdString(config.font_family), config.font_size, config.line_height);
        font_dirty = false;
        cache_valid = false;
    }
    const float cw = renderer.cell_width(), ch = renderer.cell_height();
    const session::Margins& m = config.margins;
    geometry = {0, 0, width, height, m.left, m.top, cw, ch};
    return GridPlacement{m.left, m.top, cw, ch};
}

void TerminalView::Impl::size_cache(QSize size, qreal dpr) {
    const QSize image_size(std::max(1, static_cast<int>(std::ceil(size.width() * dpr))),
                           std::max(1, static_cast<int>(std::ceil(size.height() * dpr))));
    // A matching size and ratio keep the existing image and its rows.
    if (cache.size() == image_size && cache.devicePixelRatioF() == dpr) return;
    cache = QImage(image_size, QImage::Format_ARGB32_Premultiplied);
    cache.setDevicePixelRatio(dpr);
    // The new image's pixels are not yet painted, so every row must be drawn.
    cache_valid = false;
}

// Rebuilds the palette only on first use or when the terminal's dynamic colours differ from those
// it was built from; the reference stays valid until the next rebuild.
const FrameColors& TerminalView::Impl::frame_colors(const vt::Terminal& term) {
    if (!colors_valid || !(term.dynamic_colors() == colors_dynamic)) {
        colors_dynamic = term.dynamic_colors();
        colors = FrameColors::build(table, colors_dynamic);
        colors_valid = true;
    }
    return colors;
}

void TerminalView::Impl::update_cache(vt::Terminal& term, const GridPlacement& at, size_t rows, float width) {
    const vt::Terminal::Damage damage = term.take_damage();
    GridOverlay overlay;
    overlay.selection = term.selection_range();
    // overlay borrows the match list through get(); matches keeps it alive through painting and is
    // then stored as last_matches.
    const SearchMatches matches = find->matches();
    overlay.matches = matches.get();
    overlay.current_match = find->current();
    overlay.hovered_link = hovered_link;

    const std::vector<bool> stale = stale_rows(term, damage, overlay, matches, rows);
    size_t painted = 0;
    {
        QPainter p(&cache);
        // Runs of stale rows; row bands cover the whole width, the margins included.
        for (size_t r = 0; r < rows;) {
            if (!stale[r]) {
                ++r;
                continue;
            }
            size_t e = r;
            while (e < rows && stale[e]) ++e;
            renderer.paint_rows(p, term, colors, at, overlay, r, e, 0, width);
            painted += e - r;
            r = e;
        }
    }
    // Remembered so that the next frame's stale_rows can tell which lines the overlays moved off
    // or onto.
    cache_valid = true;
    last_colors = colors;
    last_selection = overlay.selection;
    last_matches = matches;
    last_current = overlay.current_match;
    last_link = overlay.hovered_link;
    rows_painted = painted;
}

std::vector<bool> TerminalView::Impl::stale_rows(const vt::Terminal& term, const vt::Terminal::Damage& damage,
                                                 const GridOverlay& overlay, const SearchMatches& matches,
                                                 size_t rows) const {
    // Everything, for a new cache, a full damage, other colours or other matches.
    const bool full = !cache_valid || damage.full || !(colors.indexed == last_colors.indexed) ||
                      !(colors.named == last_colors.named) || last_matches != matches ||
                      last_current != overlay.current_match;
    // One flag per visible row, all set when the whole frame must be redrawn.
    std::vector<bool> stale(rows, full);
    if (full) return stale;
    // Damage is by screen line; scrolled back, line l shows `offset` rows lower.
    const size_t offset = term.display_offset();
    for (size_t l = 0; l < damage.rows.size(); ++l)
        if (damage.rows[l] && l + offset < rows) stale[l + offset] = true;
    // Lines are signed (scrollback lines are negative), so rows are computed in 64 bits and
    // clipped to [0, rows); e.g. lines -3..1 with offset 2 mark rows 0..3.
    auto mark_lines = [&](int32_t from, int32_t to) {
        for (int32_t l = from; l <= to; ++l) {
            const int64_t r = static_cast<int64_t>(l) + static_cast<int64_t>(offset);
            if (r >= 0 && r < static_cast<int64_t>(rows)) stale[static_cast<size_t>(r)] = true;
        }
    };
    // The lines under a selection or a hovered link that came, went or moved.
    if (last_selection.has_value() != overlay.selection.has_value() ||
        (overlay.selection &&
         (overlay.selection->start != last_selection->start || overlay.selection->end != last_selection->end))) {
        // Both the old and the new span are marked, so the highlight is erased where it was and
        // drawn where it now is.
        if (last_selection) mark_lines(last_selection->start.line, last_selection->end.line);
        if (overlay.selection) mark_lines(overlay.selection->start.line, overlay.selection->end.line);
    }
    // Same for the hovered link, compared as a whole range.
    if (last_link != overlay.hovered_link) {
        if (last_link) mark_lines(last_link->start.line, last_link->end.line);
        if (overlay.hovered_link) mark_lines(overlay.hovered_link->start.line, overlay.hovered_link->end.line);
    }
    return stale;
}

void TerminalView::Impl::paint_cursor(QPainter& p, const vt::Terminal& term, const GridPlacement& at) {
    // Not while scrolled back, hidden by the shell or in the off phase of its blinking.
    if (term.display_offset() != 0 || !term.modes().show_cursor || (focused && !cursor_visible)) return;
    // Focus is passed on so the renderer can vary the drawing.
    renderer.paint_cursor(p, term, colors, at, term.cursor_appearance().style, focused);
}

void TerminalView::Impl::color_panels(const vt::Terminal& term) {
    // The panels take the terminal's current default foreground and background; copy is enabled
    // only while a selection exists.
    const QColor fg = QColor::fromRgba(colors.foreground), bg = QColor::fromRgba(colors.background);
    if (menu) {
        menu_widget->set_colors(fg, bg);
        menu_widget->set_copy_enabled(!term.selection_empty());
    }
    if (find->is_open()) find->set_colors(find_bar_colors(fg, bg));
}

}  // namespace korvix
