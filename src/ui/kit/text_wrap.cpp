#include "ui/kit/text_wrap.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace korvix {

namespace {

// A line feed is no break to a text layout (it would show as a space or a box): it takes the
// Unicode line separator instead, once for a CR LF pair.
QString with_line_separators(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

std::unique_ptr<QTextLayout> lay_out(const QString& text, const QFont& font, qreal width, Qt::Alignment horizontal) {
    auto layout = std::make_unique<QTextLayout>(with_line_separators(text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(horizontal);
    layout->setTextOption(option);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

}  // namespace

QSizeF wrapped_text_size(const QString& text, const QFont& font, qreal width) {
    const auto layout = lay_out(text, font, width, Qt::AlignLeft);
    qreal w = 0, h = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        w = std::max(w, line.naturalTextWidth());
        h = line.y() + line.height();
    }
    return {w, h};
}

QStringList wrapped_text_lines(const QString& text, const QFont& font, qreal width) {
    const auto layout = lay_out(text, font, width, Qt::AlignLeft);
    const QString& laid = layout->text();
    QStringList lines;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        QString s = laid.mid(line.textStart(), line.textLength());
        // The break and the spaces it falls on are not part of what the line shows.
        while (!s.isEmpty() && (s.back() == QChar::LineSeparator || s.back().isSpace())) s.chop(1);
        lines.push_back(s);
    }
    return lines;
}

void draw_wrapped_text(QPainter& p, const QString& text, const QFont& font, const QRectF& box,
                       Qt::Alignment horizontal) {
    const auto layout = lay_out(text, font, box.width(), horizontal & Qt::AlignHorizontal_Mask);
    layout->draw(&p, box.topLeft());
}

}  // namespace korvix
