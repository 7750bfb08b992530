/*
 * Implements the small painted pieces of the panes area: the mapping from a pane colour to a theme
 * colour, a Part that draws 1 px rules at its top or bottom edge, a word-wrapping text widget that
 * reports its height for a given width, and the 10 px colour dot. Each paintEvent here returns
 * without drawing until a theme is installed and resolves its ThemeColor against the current theme
 * while painting, so a theme change shows on the next repaint.
 */
#include "ui/panes/panes_parts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"

namespace korvix {

ThemeColor pane_theme_color(std::optional<PaneColor> color) {
    // A pane without a colour takes the accent colour.
    if (!color) return ThemeColor(&Theme::accent);
    switch (*color) {
        case PaneColor::Cyan: return ThemeColor(&Theme::cyan);
        case PaneColor::Blue: return ThemeColor(&Theme::blue);
        case PaneColor::Green: return ThemeColor(&Theme::green);
        case PaneColor::Amber: return ThemeColor(&Theme::amber);
        case PaneColor::Orange: return ThemeColor(&Theme::orange);
        case PaneColor::Rose: return ThemeColor(&Theme::rose);
        case PaneColor::Violet: return ThemeColor(&Theme::violet);
        case PaneColor::Graphite: return ThemeColor(&Theme::graphite);
    }
    // Reached only for a value outside the listed enumerators, which falls back to the accent as
    // well.
    return ThemeColor(&Theme::accent);
}

// ---- RuledPart ----

RuledPart::RuledPart(QWidget* parent) : Part(parent) {}

void RuledPart::set_top_rule(ThemeColor color) {
    top_ = std::move(color);
    update();
}

void RuledPart::set_bottom_rule(ThemeColor color) {
    bottom_ = std::move(color);
    update();
}

void RuledPart::paintEvent(QPaintEvent* event) {
    // The base part paints first so the rules lie on top of its background.
    Part::paintEvent(event);
    // An empty ThemeColor means no rule on that edge; with neither set no painter is opened.
    if (!theme_installed() || (!top_ && !bottom_)) return;
    QPainter p(this);
    // The rules follow the part's current opacity, so they fade with it.
    p.setOpacity(current_opacity());
    if (top_) p.fillRect(QRect(0, 0, width(), 1), to_qcolor(top_.resolve(current_theme())));
    // The bottom rule occupies the last pixel row, y = height() - 1.
    if (bottom_) p.fillRect(QRect(0, height() - 1, width(), 1), to_qcolor(bottom_.resolve(current_theme())));
}

// ---- TextBlock ----

TextBlock::TextBlock(const QString& text, int pixel_size, int weight, ThemeColor color, QWidget* parent)
    : QWidget(parent), text_(text), px_(pixel_size), weight_(weight), color_(std::move(color)) {
    setFocusPolicy(Qt::NoFocus);
    // Mouse-transparent so presses reach the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With height-for-width set, layouts ask heightForWidth for the height at the width they give.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::set_text(const QString& text) {
    // The same text returns early, skipping the relayout and repaint.
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void TextBlock::set_max_text_width(int px) {
    // A negative width is clamped to 0.
    max_width_ = std::max(0, px);
    setMaximumWidth(max_width_);
    updateGeometry();
}

QFont TextBlock::font_for_text() const {
    // The application font, with this block's pixel size and weight.
    QFont f = QGuiApplication::font();
    f.setPixelSize(px_);
    f.setWeight(static_cast<QFont::Weight>(weight_));
    return f;
}

int TextBlock::heightForWidth(int width) const {
    const QFontMetricsF fm(font_for_text());
    // Empty text still reports one line's height, so the block does not collapse.
    if (text_.isEmpty()) return static_cast<int>(std::ceil(fm.height()));
    // Wraps at the smaller of the offered width and max_width_, at least 1 px, in a 1e6 px tall
    // box: offered 400 with a maximum of 300, the lines break at 300.
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1, std::min(width, max_width_)), 1e6),
                                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
    // Never less than one line, even if the bounding box is shorter.
    return static_cast<int>(std::ceil(std::max(r.height(), fm.height())));
}

QSize TextBlock::sizeHint() const {
    const QFontMetricsF fm(font_for_text());
    // The unwrapped width of the text on one line, which becomes the preferred width unless
    // max_width_ is smaller.
    const QRectF natural = fm.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text_);
    const int w = std::min(max_width_, static_cast<int>(std::ceil(natural.width())));
    return QSize(w, heightForWidth(w));
}

// One line: the layouts give the block the height of its lines at the width it gets.
QSize TextBlock::minimumSizeHint() const {
    return QSize(0, static_cast<int>(std::ceil(QFontMetricsF(font_for_text()).height())));
}

void TextBlock::paintEvent(QPaintEvent*) {
    if (!theme_installed() || text_.isEmpty()) return;
    QPainter p(this);
    p.setFont(font_for_text());
    p.setPen(to_qcolor(color_.resolve(current_theme())));
    // The text box stops at max_width_ and starts at x = 0, so the lines keep to the left of a
    // wider widget.
    const QRectF box(0, 0, std::min(width(), max_width_), height());
    p.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
}

// ---- ColorDot ----

ColorDot::ColorDot(QWidget* parent) : QWidget(parent) {
    setFixedSize(10, 10);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ColorDot::set_color(std::optional<PaneColor> color) {
    // An unchanged colour skips the repaint.
    if (color == color_) return;
    color_ = color;
    update();
}

void ColorDot::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, 10, 10);
    if (color_) {
        QPainterPath path;
        // A colour fills a rounded square of radius 3; no colour draws a 1 px muted ring inset
        // half a pixel.
        path.addRoundedRect(r, 3, 3);
        p.fillPath(path, to_qcolor(pane_theme_color(color_).resolve(current_theme())));
    } else {
        p.setPen(QPen(to_qcolor(current_theme().muted), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    }
}

}  // namespace korvix
