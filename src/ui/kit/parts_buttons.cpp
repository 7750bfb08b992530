// Buttons, menu items and section labels.
#include "ui/kit/parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/kit/qt_color.h"
#include "ui/kit/text_wrap.h"
#include "ui/kit/theme_global.h"

namespace korvix {

// ---- Buttons and menu rows ----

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
    layout->addWidget(icon(which, icon_px, &Theme::muted, &Theme::text, QString::fromLatin1(kIconButtonGroup)), 0,
                      Qt::AlignCenter);
    return b;
}

namespace {

constexpr int kTextButtonHeight = 30;
// Above and below a label over several lines, so that it keeps clear of the rounded corners.
constexpr qreal kWrappedLabelPadding = 0.375 * kRemPx;

// A text button that, given less than its one-line width, shows its label over several lines,
// centred, and grows as high as they need, instead of cutting it short. At its full width it is
// the plain button.
class WrappingTextButton final : public Part {
public:
    explicit WrappingTextButton(QWidget* parent) : Part(parent) {}

    QSize sizeHint() const override { return {Part::sizeHint().width(), kTextButtonHeight}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (width >= sizeHint().width()) return kTextButtonHeight;
        const qreal lines = wrapped_text_size(text(), text_font(), label_width(width)).height();
        return std::max(kTextButtonHeight, static_cast<int>(std::ceil(lines + 2 * kWrappedLabelPadding)));
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (width() >= sizeHint().width()) {
            Part::paintEvent(e);
            return;
        }
        if (!theme_installed()) return;
        QPainter p(this);
        p.setOpacity(current_opacity());
        paint_box(p);
        p.setPen(to_qcolor(current_text_color()));
        const QRectF box = content_rect();
        const qreal lines = wrapped_text_size(text(), text_font(), box.width()).height();
        draw_wrapped_text(p, text(), text_font(),
                          QRectF(box.left(), box.top() + (box.height() - lines) / 2, box.width(), lines),
                          Qt::AlignHCenter);
    }

private:
    qreal label_width(int width) const {
        const QMargins pads = contentsMargins();
        return std::max<qreal>(1, width - pads.left() - pads.right());
    }
};

Part* make_text_button(Part* b, const ElementId& id, const QString& label, bool primary,
                       std::function<void()> on_click) {
    b->set_id(id);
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

}  // namespace

Part* text_button(const ElementId& id, const QString& label, bool primary, std::function<void()> on_click,
                  QWidget* parent) {
    auto* b = make_text_button(new Part(parent), id, label, primary, std::move(on_click));
    b->setFixedHeight(kTextButtonHeight);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

Part* wrapping_text_button(const ElementId& id, const QString& label, bool primary, std::function<void()> on_click,
                           QWidget* parent) {
    auto* b = make_text_button(new WrappingTextButton(parent), id, label, primary, std::move(on_click));
    b->setMinimumHeight(kTextButtonHeight);
    // Never wider than its label, and as high as the label's lines at the width it is given.
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    b->setSizePolicy(policy);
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

}  // namespace korvix
