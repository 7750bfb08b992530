// The base element of the widget kit, icons and the hover styles.
#include "ui/kit/parts.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/kit/qt_color.h"
#include "ui/kit/text_wrap.h"
#include "ui/kit/theme_global.h"

namespace korvix {

// ---- ThemeColor ----

ThemeColor::ThemeColor(Hsla Theme::*slot) : fn_([slot](const Theme& t) { return t.*slot; }) {}
// A fixed colour ignores the theme, whereas the slot constructor reads that member of whichever
// theme it is resolved against.
ThemeColor::ThemeColor(Hsla fixed) : fn_([fixed](const Theme&) { return fixed; }) {}

ThemeColor ThemeColor::mix(ThemeColor a, ThemeColor b, float t) {
    ThemeColor c;
    // Nothing is resolved here: a and b are captured by value and resolved at each call, so the
    // mix follows a theme change.
    c.fn_ = [a, b, t](const Theme& theme) { return mix_colors(a.resolve(theme), b.resolve(theme), t); };
    return c;
}

ThemeColor ThemeColor::pane(PaneColor color) {
    ThemeColor c;
    // The pane colour is looked up in the theme at resolve time.
    c.fn_ = [color](const Theme& theme) { return theme.pane_color(color); };
    return c;
}

ThemeColor ThemeColor::times_alpha(float f) const {
    ThemeColor c;
    // A copy of this colour is captured, and the factor is applied to the alpha of the colour
    // after resolving.
    c.fn_ = [base = *this, f](const Theme& theme) { return base.resolve(theme).with_alpha_factor(f); };
    return c;
}

// A default ThemeColor has no function and resolves to an all-zero, fully transparent colour;
// paint_box skips a background whose alpha is 0.
Hsla ThemeColor::resolve(const Theme& theme) const { return fn_ ? fn_(theme) : Hsla{0, 0, 0, 0}; }

ThemeColor floating_background() { return ThemeColor::mix(&Theme::background, &Theme::text, 0.07f); }

// ---- Part ----

namespace {
// One line is drawn with a line break as a space, so it is measured with one too.
QString one_line(QString text) {
    // Both \n and \r become a space, so "a\r\nb" is measured and drawn as "a  b" with two spaces.
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
    return text;
}
}  // namespace

Part::Part(QWidget* parent) : QWidget(parent) {
    // Parts never take keyboard focus; WA_Hover makes Qt repaint them as the pointer enters and
    // leaves.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void Part::set_id(const ElementId& id) {
    // One string serves as both object name and accessible name, for example "close-pane:1".
    const QString name = QString::fromStdString(id.object_name());
    setObjectName(name);
    setAccessibleName(name);
}

// The comma operator stores the colour and then schedules a repaint; the colour is resolved only
// when painting.
void Part::set_background(ThemeColor color) { background_ = std::move(color), update(); }
void Part::set_text_color(ThemeColor color) { text_color_ = std::move(color), update(); }
void Part::set_border(ThemeColor color, qreal width) {
    border_ = std::move(color);
    border_width_ = width;
    update();
}
void Part::set_border_sides(Qt::Edges sides) {
    // Returns early on no change, so a caller may set it on every sync without causing repaints.
    if (sides == border_sides_) return;
    border_sides_ = sides;
    update();
}
void Part::set_word_wrap(bool wrap) {
    if (wrap == wrap_) return;
    wrap_ = wrap;
    QSizePolicy policy = sizePolicy();
    // Height-for-width in the policy makes layouts ask heightForWidth, which measures the wrapped
    // text.
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
    update();
}
void Part::set_radius(qreal px) { radius_ = px, update(); }
void Part::set_opacity(qreal opacity) { opacity_ = opacity, update(); }
void Part::set_padding(qreal left, qreal top, qreal right, qreal bottom) {
    pad_l_ = left, pad_t_ = top, pad_r_ = right, pad_b_ = bottom;
    // The contents margins take the rounded padding so child layouts keep clear of it, while
    // content_rect uses the unrounded values; 7.5 rounds to 8.
    setContentsMargins(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
                       static_cast<int>(std::lround(right)), static_cast<int>(std::lround(bottom)));
    updateGeometry();
}
void Part::set_text(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}
void Part::set_font(int pixel_size, int weight) {
    font_px_ = pixel_size;
    font_weight_ = weight;
    updateGeometry();
    update();
}
void Part::set_text_centered(bool centered) { centered_ = centered, update(); }
void Part::set_on_click(std::function<void()> on_click) {
    on_click_ = std::move(on_click);
    // Only clickable parts show the pointing hand, and clearing the handler restores the arrow.
    setCursor(on_click_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
void Part::set_hover_group(const QString& group) { group_ = group; }

void Part::set_hover(HoverKind kind, ThemeColor background, ThemeColor text) {
    hover_ = kind;
    hover_background_ = std::move(background);
    hover_text_ = std::move(text);
    update();
}

void Part::set_group_hover(GroupHoverKind kind, const QString& group, ThemeColor color) {
    group_hover_ = kind;
    group_hover_name_ = group;
    group_hover_color_ = std::move(color);
    update();
}

const Part* Part::parent_part() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // Plain widgets in between are skipped, and the walk stops at a window, so nothing is
        // inherited from beyond it.
        if (auto* p = qobject_cast<const Part*>(w)) return p;
        if (w->isWindow()) break;
    }
    return nullptr;
}

bool Part::group_hovered(const QString& group) const {
    if (group.isEmpty()) return false;
    for (const Part* p = this; p; p = p->parent_part()) {
        // The nearest Part with this group name decides, even when an outer one with the same name
        // is hovered.
        if (p->group_ == group) return p->hovered_;
    }
    return false;
}

std::optional<Hsla> Part::current_background() const {
    // Without an installed theme there is no background, and paintEvent draws nothing.
    if (!theme_installed()) return std::nullopt;
    const Theme& theme = current_theme();
    // Precedence runs from the part's own hover, to a Background group hover, to the base
    // background; a step whose colour is unset falls through to the next.
    if (hovered_ && (hover_ == HoverKind::Background || hover_ == HoverKind::Colors) && hover_background_) {
        return hover_background_.resolve(theme);
    }
    if (group_hover_ == GroupHoverKind::Background && group_hover_color_ && group_hovered(group_hover_name_)) {
        return group_hover_color_.resolve(theme);
    }
    if (background_) return background_.resolve(theme);
    return std::nullopt;
}

Hsla Part::current_text_color() const {
    const Theme& theme = current_theme();
    if (hovered_ && (hover_ == HoverKind::TextColor || hover_ == HoverKind::Colors) && hover_text_) {
        return hover_text_.resolve(theme);
    }
    if (text_color_) return text_color_.resolve(theme);
    // A part without its own text colour takes its nearest Part ancestor's current colour, hover
    // included, so hovering a row recolours the text inside it; at the top it falls back to
    // theme.text.
    if (const Part* p = parent_part()) return p->current_text_color();
    return theme.text;
}

qreal Part::current_opacity() const {
    qreal own = opacity_;
    if (hovered_ && hover_ == HoverKind::Opaque) own = 1.0;
    if (group_hover_ == GroupHoverKind::Reveal && group_hovered(group_hover_name_)) own = 1.0;
    const Part* p = parent_part();
    // Opacity multiplies down the Part chain, so 0.5 under a parent at 0.8 gives 0.4; a hover or
    // group reveal raises only the part's own factor to 1.
    return own * (p ? p->current_opacity() : 1.0);
}

QFont Part::text_font() const {
    QFont f = QGuiApplication::font();
    f.setPixelSize(font_px_);
    // font_weight_ is a plain int cast to the enum; 500, for example, is QFont::Medium.
    f.setWeight(static_cast<QFont::Weight>(font_weight_));
    return f;
}

QRectF Part::content_rect() const { return QRectF(rect()).adjusted(pad_l_, pad_t_, -pad_r_, -pad_b_); }

QSize Part::sizeHint() const {
    if (text_.isEmpty()) return QWidget::sizeHint();
    if (wrap_) {
        // As wide as the longest line (a line break ends one), at most the maximum width.
        const qreal pads = pad_l_ + pad_r_;
        // The room is at least 1 px, so a maximum width smaller than the padding still gives a
        // usable wrapping width.
        const qreal room = std::max<qreal>(1, maximumWidth() - pads);
        const int w = std::min(maximumWidth(),
                               static_cast<int>(std::ceil(wrapped_text_size(text_, text_font(), room).width() + pads)));
        // The height comes from heightForWidth at the chosen width, so the hint matches the
        // laid-out height, and expandedTo lets a larger hint from a child layout win.
        return QSize(w, heightForWidth(w)).expandedTo(QWidget::sizeHint());
    }
    const QFontMetricsF fm(text_font());
    const qreal w = fm.horizontalAdvance(one_line(text_)) + pad_l_ + pad_r_;
    const qreal h = fm.height() + pad_t_ + pad_b_;
    // Rounding up keeps fractional text widths from being clipped: 40.2 px gives 41.
    const QSize own(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
    return own.expandedTo(QWidget::sizeHint());
}

// Its own wrapped text, or else what its layout holds: a part that holds wrapping text (a row
// with a note) is as high as that text at the width it gets, not at some width guessed ahead.
bool Part::hasHeightForWidth() const { return (wrap_ && !text_.isEmpty()) || QWidget::hasHeightForWidth(); }

int Part::heightForWidth(int width) const {
    // Without wrapped text, QWidget decides, which uses the layout's height-for-width if there is
    // one.
    if (!wrap_ || text_.isEmpty()) return QWidget::heightForWidth(width);
    const qreal inner = std::max<qreal>(1, width - pad_l_ - pad_r_);
    return static_cast<int>(std::ceil(wrapped_text_size(text_, text_font(), inner).height() + pad_t_ + pad_b_));
}

QSize Part::minimumSizeHint() const {
    // A text part can be squeezed to zero width because its text elides or wraps, but never below
    // its hinted height.
    return text_.isEmpty() ? QWidget::minimumSizeHint() : QSize(0, sizeHint().height());
}

void Part::paint_box(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    if (const auto bg = current_background(); bg && bg->a > 0.0f) {
        QPainterPath path;
        path.addRoundedRect(r, radius_, radius_);
        p.fillPath(path, to_qcolor(*bg));
    }
    const Qt::Edges all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
    // When only some sides are set, each is a strip of the border width laid inside that edge,
    // ignoring the radius. When all four are set, the branch below strokes one rounded rectangle
    // instead.
    if (border_ && border_width_ > 0 && border_sides_ != all) {
        const QColor c = to_qcolor(border_.resolve(current_theme()));
        const qreal w = border_width_;
        if (border_sides_ & Qt::LeftEdge) p.fillRect(QRectF(r.left(), r.top(), w, r.height()), c);
        if (border_sides_ & Qt::RightEdge) p.fillRect(QRectF(r.right() - w, r.top(), w, r.height()), c);
        if (border_sides_ & Qt::TopEdge) p.fillRect(QRectF(r.left(), r.top(), r.width(), w), c);
        if (border_sides_ & Qt::BottomEdge) p.fillRect(QRectF(r.left(), r.bottom() - w, r.width(), w), c);
    } else if (border_ && border_width_ > 0) {
        // A stroke is centred on its path, so the rectangle is inset by half the width to stay
        // inside the widget, and the radius shrinks to match: width 2 and radius 6 give an inset
        // of 1 and a radius of 5.
        const qreal half = border_width_ / 2;
        QPen pen(to_qcolor(border_.resolve(current_theme())), border_width_);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(half, half, -half, -half), std::max<qreal>(0, radius_ - half),
                          std::max<qreal>(0, radius_ - half));
    }
}

void Part::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    QPainter p(this);
    // The combined opacity applies to the box and the text alike.
    p.setOpacity(current_opacity());
    paint_box(p);
    if (!text_.isEmpty()) {
        p.setFont(text_font());
        p.setPen(to_qcolor(current_text_color()));
        const QRectF box = content_rect();
        const Qt::Alignment h = centered_ ? Qt::AlignHCenter : Qt::AlignLeft;
        if (wrap_) {
            draw_wrapped_text(p, text_, text_font(), box, h);
        } else {
            // A line too wide for the content box ends in an ellipsis instead of being cut off.
            const QString shown = QFontMetricsF(text_font()).elidedText(one_line(text_), Qt::ElideRight, box.width());
            p.drawText(box, Qt::AlignVCenter | h | Qt::TextSingleLine, shown);
        }
    }
}

void Part::set_hovered(bool on) {
    // Returning early on a repeated enter or leave avoids repainting every descendant needlessly.
    if (hovered_ == on) return;
    hovered_ = on;
    update();
    // Descendants may follow this hover (group styles, inherited text colour, opacity).
    for (QWidget* w : findChildren<QWidget*>()) w->update();
}

void Part::enterEvent(QEnterEvent* e) {
    set_hovered(true);
    QWidget::enterEvent(e);
}

void Part::leaveEvent(QEvent* e) {
    set_hovered(false);
    QWidget::leaveEvent(e);
}

void Part::mousePressEvent(QMouseEvent* e) {
    // Without a handler, or for another button, the press is ignored, so it propagates to the
    // parent widget.
    if (!on_click_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // The flag is kept so that only a release following a press on this part counts as a click; a
    // press that started elsewhere does not.
    pressed_ = true;
    e->accept();
}

// A double click counts as a fresh press, so two quick clicks call the handler twice.
void Part::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void Part::mouseReleaseEvent(QMouseEvent* e) {
    if (!on_click_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const bool was_pressed = pressed_;
    pressed_ = false;
    e->accept();
    // The click fires only when the release lands inside the part, so pressing and then moving off
    // cancels it.
    if (was_pressed && rect().contains(e->position().toPoint())) {
        // A copy: the handler may drop this widget (it is then deleted later, never here).
        auto fn = on_click_;
        fn();
    }
}

// ---- IconPart ----

IconPart::IconPart(Icon icon, int px, ThemeColor color, QWidget* parent)
    : Part(parent), icon_(icon), px_(px), color_(std::move(color)) {
    setFixedSize(px, px);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events pass through to the widget beneath, so an icon inside a button never takes the
    // button's presses.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconPart::set_icon(Icon icon) {
    if (icon == icon_) return;
    icon_ = icon;
    update();
}

void IconPart::set_group_color(ThemeColor hover_color, const QString& group) {
    hover_color_ = std::move(hover_color);
    hover_group_name_ = group;
    update();
}

Hsla IconPart::current_icon_color() const {
    const Theme& theme = current_theme();
    // The hover colour applies only while the named group is hovered; an unset colour or an empty
    // group name keeps the base colour.
    if (hover_color_ && group_hovered(hover_group_name_)) return hover_color_.resolve(theme);
    return color_.resolve(theme);
}

void IconPart::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    QPainter p(this);
    p.setOpacity(current_opacity());
    paint_box(p);
    // The image is made at the widget's device pixel ratio and cached by icon_image, so repaints
    // reuse it.
    const QImage img = icon_image(icon_, px_, to_qcolor(current_icon_color()), devicePixelRatioF());
    // The icon is centred in the widget, so it stays in the middle if the widget is given a larger
    // size.
    const qreal x = (width() - px_) / 2.0, y = (height() - px_) / 2.0;
    p.drawImage(QPointF(x, y), img);
}

// ---- Icons ----

namespace {
IconPart* make_icon(Icon which, int px, ThemeColor color, QWidget* parent) {
    return new IconPart(which, px, std::move(color), parent);
}
}  // namespace

Part* svg_icon(Icon which, int px, ThemeColor color, QWidget* parent) {
    return make_icon(which, px, std::move(color), parent);
}

Part* icon(Icon which, int px, ThemeColor color, ThemeColor hover_color, const QString& group, QWidget* parent) {
    IconPart* i = make_icon(which, px, std::move(color), parent);
    i->set_group_color(std::move(hover_color), group);
    return i;
}

// ---- Hover styles ----

Part* hover_background(Part* e, ThemeColor color) {
    e->set_hover(Part::HoverKind::Background, std::move(color));
    return e;
}
Part* hover_colors(Part* e, ThemeColor background, ThemeColor text) {
    e->set_hover(Part::HoverKind::Colors, std::move(background), std::move(text));
    return e;
}
Part* hover_background_dimmed(Part* e, ThemeColor color) {
    // Works like hover_background, with the colour's alpha scaled by 0.85 when resolved.
    e->set_hover(Part::HoverKind::Background, color.times_alpha(0.85f));
    return e;
}
Part* hover_text_color(Part* e, ThemeColor color) {
    // An empty background with the TextColor kind leaves the normal background and changes only
    // the text colour.
    e->set_hover(Part::HoverKind::TextColor, {}, std::move(color));
    return e;
}
Part* hover_opaque(Part* e) {
    // While hovered, the part's own opacity becomes 1, so a control at 0.5 turns fully visible.
    e->set_hover(Part::HoverKind::Opaque);
    return e;
}
Part* group_hover_reveal(Part* e, const QString& group) {
    // The part's own opacity becomes 1 while the named group is hovered.
    e->set_group_hover(Part::GroupHoverKind::Reveal, group);
    return e;
}
Part* divider_group_hover(Part* e, const QString& group, ThemeColor color) {
    // While the group is hovered, the divider's background takes the colour with its alpha scaled
    // by 0.6.
    e->set_group_hover(Part::GroupHoverKind::Background, group, color.times_alpha(0.6f));
    return e;
}

}  // namespace korvix
