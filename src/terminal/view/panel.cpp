/*
 * PanelText is a single-line label or button that never takes focus, so keys stay with the view.
 * Each setter stores one piece of style state, then asks for a repaint, a new layout or both.
 * sizeHint measures the text with the application font at font_px_ and adds the padding.
 * paintEvent fills a rounded hover background, then draws the text elided into the padded box.
 */
#include "terminal/view/panel.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace korvix {

PanelText::PanelText(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);  // keys and input-method text stay with the view
    setAttribute(Qt::WA_Hover);   // repainted as the pointer comes and goes
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void PanelText::set_id(const QString& id) {
    setObjectName(id);
    setAccessibleName(id);
}

void PanelText::set_font_px(int px) {
    // The font size drives sizeHint, so the layout must be told as well as the widget repainted.
    font_px_ = px;
    updateGeometry();
    update();
}

void PanelText::set_padding(qreal left, qreal top, qreal right, qreal bottom) {
    // Painting uses the exact fractional padding, while the contents margins get whole pixels; a
    // padding of 6.5 becomes a margin of 7 because lround rounds halves away from zero.
    pad_l_ = left, pad_t_ = top, pad_r_ = right, pad_b_ = bottom;
    setContentsMargins(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
                       static_cast<int>(std::lround(right)), static_cast<int>(std::lround(bottom)));
    updateGeometry();
}

void PanelText::set_centered(bool centered) {
    centered_ = centered;
    update();
}

void PanelText::set_radius(qreal px) {
    radius_ = px;
    update();
}

void PanelText::set_colors(const QColor& text, const QColor& hover_background, const QColor& hover_text) {
    // Setting the same three colours again returns before update, so repeated theme pushes cause
    // no repaint.
    if (text == text_color_ && hover_background == hover_background_ && hover_text == hover_text_) return;
    text_color_ = text;
    hover_background_ = hover_background;
    hover_text_ = hover_text;
    update();
}

QFont PanelText::text_font() const {
    QFont f = QGuiApplication::font();
    f.setPixelSize(font_px_);
    f.setWeight(QFont::Normal);
    return f;
}

QSize PanelText::sizeHint() const {
    if (text().isEmpty()) return QWidget::sizeHint();
    const QFontMetricsF fm(text_font());
    const qreal w = fm.horizontalAdvance(text()) + pad_l_ + pad_r_;
    const qreal h = fm.height() + pad_t_ + pad_b_;
    // Rounding up keeps the text from being clipped: a measured width of 40.2 gives 41. The result
    // never goes below QWidget's own hint.
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))).expandedTo(QWidget::sizeHint());
}

QSize PanelText::minimumSizeHint() const {
    // A minimum width of zero lets the layout squeeze the text, which paintEvent then cuts with an
    // ellipsis. The height stays the full line.
    return text().isEmpty() ? QWidget::minimumSizeHint() : QSize(0, sizeHint().height());
}

void PanelText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hovered = underMouse();
    // An invalid or fully transparent hover colour paints no background at all.
    if (hovered && hover_background_.isValid() && hover_background_.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.fillPath(path, hover_background_);
    }
    if (text().isEmpty()) return;
    const QFont f = text_font();
    p.setFont(f);
    p.setPen(hovered && hover_text_.isValid() ? hover_text_ : text_color_);
    const QRectF box = QRectF(rect()).adjusted(pad_l_, pad_t_, -pad_r_, -pad_b_);
    // The eliding width is the box after padding, so the ellipsis lands inside the right padding
    // rather than over it.
    const QString shown = QFontMetricsF(f).elidedText(text(), Qt::ElideRight, box.width());
    p.drawText(box, Qt::AlignVCenter | (centered_ ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::TextSingleLine, shown);
}

}  // namespace korvix
