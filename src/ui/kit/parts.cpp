#include "ui/kit/parts.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"

namespace korvix {

// ---- ThemeColor ----

ThemeColor::ThemeColor(Hsla Theme::*slot) : fn_([slot](const Theme& t) { return t.*slot; }) {}
ThemeColor::ThemeColor(Hsla fixed) : fn_([fixed](const Theme&) { return fixed; }) {}

ThemeColor ThemeColor::mix(ThemeColor a, ThemeColor b, float t) {
    ThemeColor c;
    c.fn_ = [a, b, t](const Theme& theme) { return mix_colors(a.resolve(theme), b.resolve(theme), t); };
    return c;
}

ThemeColor ThemeColor::times_alpha(float f) const {
    ThemeColor c;
    c.fn_ = [base = *this, f](const Theme& theme) { return base.resolve(theme).with_alpha_factor(f); };
    return c;
}

Hsla ThemeColor::resolve(const Theme& theme) const { return fn_ ? fn_(theme) : Hsla{0, 0, 0, 0}; }

ThemeColor floating_background() { return ThemeColor::mix(&Theme::background, &Theme::text, 0.07f); }

// ---- Part ----

Part::Part(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void Part::set_id(const ElementId& id) {
    const QString name = QString::fromStdString(id.object_name());
    setObjectName(name);
    setAccessibleName(name);
}

void Part::set_background(ThemeColor color) { background_ = std::move(color), update(); }
void Part::set_text_color(ThemeColor color) { text_color_ = std::move(color), update(); }
void Part::set_border(ThemeColor color, qreal width) {
    border_ = std::move(color);
    border_width_ = width;
    update();
}
void Part::set_radius(qreal px) { radius_ = px, update(); }
void Part::set_opacity(qreal opacity) { opacity_ = opacity, update(); }
void Part::set_padding(qreal left, qreal top, qreal right, qreal bottom) {
    pad_l_ = left, pad_t_ = top, pad_r_ = right, pad_b_ = bottom;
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
        if (auto* p = qobject_cast<const Part*>(w)) return p;
        if (w->isWindow()) break;
    }
    return nullptr;
}

bool Part::group_hovered(const QString& group) const {
    if (group.isEmpty()) return false;
    for (const Part* p = this; p; p = p->parent_part()) {
        if (p->group_ == group) return p->hovered_;
    }
    return false;
}

std::optional<Hsla> Part::current_background() const {
    if (!theme_installed()) return std::nullopt;
    const Theme& theme = current_theme();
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
    if (const Part* p = parent_part()) return p->current_text_color();
    return theme.text;
}

qreal Part::current_opacity() const {
    qreal own = opacity_;
    if (hovered_ && hover_ == HoverKind::Opaque) own = 1.0;
    if (group_hover_ == GroupHoverKind::Reveal && group_hovered(group_hover_name_)) own = 1.0;
    const Part* p = parent_part();
    return own * (p ? p->current_opacity() : 1.0);
}

QFont Part::text_font() const {
    QFont f = QGuiApplication::font();
    f.setPixelSize(font_px_);
    f.setWeight(static_cast<QFont::Weight>(font_weight_));
    return f;
}

QRectF Part::content_rect() const {
    return QRectF(rect()).adjusted(pad_l_, pad_t_, -pad_r_, -pad_b_);
}

QSize Part::sizeHint() const {
    if (text_.isEmpty()) return QWidget::sizeHint();
    const QFontMetricsF fm(text_font());
    const qreal w = fm.horizontalAdvance(text_) + pad_l_ + pad_r_;
    const qreal h = fm.height() + pad_t_ + pad_b_;
    const QSize own(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
    return own.expandedTo(QWidget::sizeHint());
}

QSize Part::minimumSizeHint() const {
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
    if (border_ && border_width_ > 0) {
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
    p.setOpacity(current_opacity());
    paint_box(p);
    if (!text_.isEmpty()) {
        p.setFont(text_font());
        p.setPen(to_qcolor(current_text_color()));
        const QRectF box = content_rect();
        const QString shown = QFontMetricsF(text_font()).elidedText(text_, Qt::ElideRight, box.width());
        p.drawText(box, Qt::AlignVCenter | (centered_ ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::TextSingleLine,
                   shown);
    }
}

void Part::set_hovered(bool on) {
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
    if (!on_click_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    pressed_ = true;
    e->accept();
}

void Part::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void Part::mouseReleaseEvent(QMouseEvent* e) {
    if (!on_click_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const bool was_pressed = pressed_;
    pressed_ = false;
    e->accept();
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
    if (hover_color_ && group_hovered(hover_group_name_)) return hover_color_.resolve(theme);
    return color_.resolve(theme);
}

void IconPart::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    QPainter p(this);
    p.setOpacity(current_opacity());
    paint_box(p);
    const QImage img = icon_image(icon_, px_, to_qcolor(current_icon_color()), devicePixelRatioF());
    const qreal x = (width() - px_) / 2.0, y = (height() - px_) / 2.0;
    p.drawImage(QPointF(x, y), img);
}

// ---- Shadows ----

namespace {

// Three box passes approximate a Gaussian; only the alpha byte carries the black shadow.
void blur_alpha(QImage& img, int radius) {
    if (radius <= 0) return;
    const int w = img.width(), h = img.height();
    std::vector<int> line(static_cast<size_t>(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, lines = horizontal ? h : w;
        for (int li = 0; li < lines; ++li) {
            auto at = [&](int i) -> uchar& {
                const int x = horizontal ? i : li, y = horizontal ? li : i;
                return img.scanLine(y)[x * 4 + 3];  // ARGB32 little-endian: alpha is byte 3
            };
            for (int i = 0; i < n; ++i) line[static_cast<size_t>(i)] = at(i);
            int sum = 0;
            const int span = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < n) ? line[static_cast<size_t>(i)] : 0;
            for (int i = 0; i < n; ++i) {
                at(i) = static_cast<uchar>(sum / span);
                const int add = i + radius + 1, sub = i - radius;
                sum += (add < n ? line[static_cast<size_t>(add)] : 0) - (sub >= 0 ? line[static_cast<size_t>(sub)] : 0);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

class ShadowWidget : public QWidget {
public:
    ShadowWidget(std::vector<FloatingPart::Shadow> shadows, qreal radius, QWidget* parent)
        : QWidget(parent), shadows_(std::move(shadows)), radius_(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("shadow"));
        for (const auto& s : shadows_) {
            margin_ = std::max(margin_, static_cast<int>(std::ceil(s.blur + std::abs(s.spread) +
                                                                   std::max(std::abs(s.dx), std::abs(s.dy)))));
        }
    }
    int margin() const { return margin_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (cache_.size() != size()) {
            QImage img(size(), QImage::Format_ARGB32);
            img.fill(Qt::transparent);
            for (const auto& s : shadows_) {
                QImage layer(size(), QImage::Format_ARGB32);
                layer.fill(Qt::transparent);
                {
                    QPainter p(&layer);
                    p.setRenderHint(QPainter::Antialiasing);
                    const QRectF body = QRectF(rect()).adjusted(margin_, margin_, -margin_, -margin_);
                    const QRectF r = body.translated(s.dx, s.dy).adjusted(-s.spread, -s.spread, s.spread, s.spread);
                    const qreal rad = std::max<qreal>(0, radius_ + s.spread);
                    QPainterPath path;
                    path.addRoundedRect(r, rad, rad);
                    p.fillPath(path, QColor(0, 0, 0, 26));  // black at 10 %
                }
                blur_alpha(layer, static_cast<int>(std::lround(s.blur / 4.0)));
                QPainter p(&img);
                p.drawImage(0, 0, layer);
            }
            cache_ = img;
        }
        QPainter p(this);
        p.drawImage(0, 0, cache_);
    }

private:
    std::vector<FloatingPart::Shadow> shadows_;
    qreal radius_;
    int margin_ = 0;
    QImage cache_;
};

}  // namespace

FloatingPart::FloatingPart(std::vector<Shadow> shadows, QWidget* parent)
    : Part(parent), shadows_(std::move(shadows)) {
    sync_shadow();
}

FloatingPart::~FloatingPart() {
    if (shadow_) shadow_->deleteLater();
}

void FloatingPart::sync_shadow() {
    QWidget* host = parentWidget();
    if (!host) {
        if (shadow_) shadow_->hide();
        return;
    }
    auto* sw = static_cast<ShadowWidget*>(shadow_.data());
    if (!sw || sw->parentWidget() != host) {
        if (sw) sw->deleteLater();
        sw = new ShadowWidget(shadows_, kRemPx * 0.5, host);
        shadow_ = sw;
    }
    const int m = sw->margin();
    sw->setGeometry(geometry().adjusted(-m, -m, m, m));
    sw->setVisible(isVisible() || (isVisibleTo(host) && host->isVisible()));
    sw->stackUnder(this);
}

bool FloatingPart::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::ParentChange:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange: {
            const bool r = Part::event(e);
            sync_shadow();
            if (e->type() == QEvent::Hide && shadow_) shadow_->hide();
            return r;
        }
        default: return Part::event(e);
    }
}

// ---- Tip, DragGhost, NoGhost ----

Tip::Tip(const QString& text, QWidget* parent)
    : FloatingPart({{0, 4, 6, -1}, {0, 2, 4, -2}}, parent) {
    setObjectName(QStringLiteral("tip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    set_padding(0.5 * kRemPx, 0.25 * kRemPx, 0.5 * kRemPx, 0.25 * kRemPx);
    set_radius(kControlRadius);
    set_border(&Theme::border_strong);
    set_background(floating_background());
    set_text_color(&Theme::text);
    set_font(12);
    set_text(text);
}

DragGhost::DragGhost(const QString& label, Hsla color, QWidget* parent) : Part(parent) {
    setObjectName(QStringLiteral("drag-ghost"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    set_padding(0.75 * kRemPx, 0.25 * kRemPx, 0.75 * kRemPx, 0.25 * kRemPx);
    set_radius(kControlRadius);
    set_background(ThemeColor(color).times_alpha(0.92f));
    set_text_color(Hsla{0.0f, 0.0f, 0.05f, 1.0f});
    set_font(12, QFont::DemiBold);
    set_text(label);
}

NoGhost::NoGhost(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
}

// ---- Builders ----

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

Part* icon_button(const ElementId& id, Icon which, const QString& tooltip, std::function<void()> on_click,
                  QWidget* parent) {
    return icon_button_sized(id, which, 28, 16, tooltip, std::move(on_click), parent);
}

Part* icon_button_sized(const ElementId& id, Icon which, int button_px, int icon_px, const QString& tooltip,
                        std::function<void()> on_click, QWidget* parent) {
    auto* b = new Part(parent);
    b->set_id(id);
    b->set_hover_group(QString::fromLatin1(kIconButtonGroup));
    b->setFixedSize(button_px, button_px);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->set_radius(kControlRadius);
    b->set_hover(Part::HoverKind::Background, &Theme::hover);
    b->setToolTip(tooltip);
    b->set_on_click(std::move(on_click));
    auto* layout = new QHBoxLayout(b);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icon(which, icon_px, &Theme::muted, &Theme::text, QString::fromLatin1(kIconButtonGroup)),
                      0, Qt::AlignCenter);
    return b;
}

Part* text_button(const ElementId& id, const QString& label, bool primary, std::function<void()> on_click,
                  QWidget* parent) {
    auto* b = new Part(parent);
    b->set_id(id);
    b->setFixedHeight(30);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->set_padding(0.75 * kRemPx, 0, 0.75 * kRemPx, 0);
    b->set_radius(kControlRadius);
    const ThemeColor bg = primary ? ThemeColor(&Theme::accent) : ThemeColor(&Theme::hover);
    b->set_background(bg);
    b->set_text_color(primary ? ThemeColor(&Theme::accent_text) : ThemeColor(&Theme::text));
    b->set_hover(Part::HoverKind::Background, bg.times_alpha(primary ? 0.85f : 0.7f));
    b->set_text(label);
    b->set_on_click(std::move(on_click));
    return b;
}

Part* menu_item(const ElementId& id, const QString& label, bool danger, std::function<void()> on_click,
                QWidget* parent) {
    auto* m = new Part(parent);
    m->set_id(id);
    m->setFixedHeight(28);
    m->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m->set_padding(0.5 * kRemPx, 0, 0.5 * kRemPx, 0);
    m->set_radius(kControlRadius);
    m->set_text_color(danger ? ThemeColor(kDangerColor) : ThemeColor(&Theme::text));
    m->set_hover(Part::HoverKind::Background, &Theme::hover);
    m->set_text(label);
    m->set_on_click(std::move(on_click));
    return m;
}

Part* section_label(const QString& text, QWidget* parent) {
    auto* l = new Part(parent);
    l->set_padding(0.5 * kRemPx, 0.25 * kRemPx, 0.5 * kRemPx, 0.25 * kRemPx);
    l->set_font(11, QFont::Medium);
    l->set_text_color(&Theme::muted);
    l->set_text(text);
    return l;
}

FloatingPart* card(QWidget* parent) {
    auto* c = new FloatingPart({{0, 10, 15, -3}, {0, 4, 6, -4}}, parent);
    c->set_radius(0.5 * kRemPx);
    c->set_border(&Theme::border_strong);
    c->set_background(floating_background());
    c->set_text_color(&Theme::text);
    auto* layout = new QVBoxLayout(c);
    const int pad = static_cast<int>(0.25 * kRemPx);
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(0);
    return c;
}

Part* hover_background(Part* e, ThemeColor color) {
    e->set_hover(Part::HoverKind::Background, std::move(color));
    return e;
}
Part* hover_colors(Part* e, ThemeColor background, ThemeColor text) {
    e->set_hover(Part::HoverKind::Colors, std::move(background), std::move(text));
    return e;
}
Part* hover_background_dimmed(Part* e, ThemeColor color) {
    e->set_hover(Part::HoverKind::Background, color.times_alpha(0.85f));
    return e;
}
Part* hover_text_color(Part* e, ThemeColor color) {
    e->set_hover(Part::HoverKind::TextColor, {}, std::move(color));
    return e;
}
Part* hover_opaque(Part* e) {
    e->set_hover(Part::HoverKind::Opaque);
    return e;
}
Part* group_hover_reveal(Part* e, const QString& group) {
    e->set_group_hover(Part::GroupHoverKind::Reveal, group);
    return e;
}
Part* divider_group_hover(Part* e, const QString& group, ThemeColor color) {
    e->set_group_hover(Part::GroupHoverKind::Background, group, color.times_alpha(0.6f));
    return e;
}

// ---- Tooltip bubbles ----

namespace {

class TipBubbles : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w) return false;
        switch (e->type()) {
            case QEvent::ToolTip: {
                if (w->toolTip().isEmpty()) {
                    hide();
                    return false;
                }
                show(w, static_cast<QHelpEvent*>(e)->pos());
                return true;
            }
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
            case QEvent::Wheel:
            case QEvent::Hide:
                if (w == target_) hide();
                return false;
            default: return false;
        }
    }

private:
    void show(QWidget* w, QPoint pos) {
        QWidget* host = w->window();
        if (!tip_ || tip_->parentWidget() != host) {
            hide();
            tip_ = new Tip(w->toolTip(), host);
        }
        tip_->set_text(w->toolTip());
        tip_->resize(tip_->sizeHint());
        // Below the pointer, kept inside the window.
        QPoint at = w->mapTo(host, pos) + QPoint(0, 20);
        at.setX(std::clamp(at.x(), 0, std::max(0, host->width() - tip_->width())));
        if (at.y() + tip_->height() > host->height()) at.setY(w->mapTo(host, pos).y() - tip_->height() - 4);
        at.setY(std::max(0, at.y()));
        tip_->move(at);
        tip_->show();
        tip_->raise();
        target_ = w;
    }
    void hide() {
        if (tip_) {
            tip_->hide();
            tip_->deleteLater();
        }
        tip_ = nullptr;
        target_ = nullptr;
    }

    QPointer<Tip> tip_;
    QPointer<QWidget> target_;
};

}  // namespace

void install_tip_bubbles(QObject* application) {
    if (!application) return;
    application->installEventFilter(new TipBubbles(application));
}

}  // namespace korvix
