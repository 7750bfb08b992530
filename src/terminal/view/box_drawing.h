#pragma once
// Box-drawing characters (U+2500-U+257F) and block elements (U+2580-U+259F) drawn from the cell's
// geometry instead of the font: a font's glyphs stop short of the cell once the line height
// exceeds the font's own, so borders break between rows and blocks leave seams.
#include <QColor>
#include <QRect>

class QPainter;

namespace korvix {

inline bool is_cell_graphic(char32_t ch) { return ch >= 0x2500 && ch <= 0x259F; }

// Paints `ch` over the cell (whole pixels; neighbouring cells share their edges). `stroke` is
// the width of a light line in pixels; heavy lines are twice that.
void paint_cell_graphic(QPainter& p, char32_t ch, const QRect& cell, int stroke, QColor color);

}  // namespace korvix
