#pragma once
// Text over several lines within a width: broken at word boundaries, inside a word only when the
// word alone is wider than the width, and at every line break. Measuring and painting lay the text
// out the same way, so a box sized by one holds exactly what the other draws.
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

namespace korvix {

// The widest line and the total height of the text wrapped within width.
QSizeF wrapped_text_size(const QString& text, const QFont& font, qreal width);
// The lines the text is broken into within width, without the breaks and spaces they end at.
QStringList wrapped_text_lines(const QString& text, const QFont& font, qreal width);
// Draws the text wrapped within the box's width from its top, with the painter's pen; horizontal
// is Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight.
void draw_wrapped_text(QPainter& p, const QString& text, const QFont& font, const QRectF& box,
                       Qt::Alignment horizontal = Qt::AlignLeft);

}  // namespace korvix
