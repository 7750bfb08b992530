/*
 * Supplies the widgets the settings page is built from: plain text that wraps and reports its
 * height for a width, a painted on/off switch, a row whose own layout puts the control beside or
 * under its label, a titled group that stacks rows, and a slot that hosts a text field made
 * elsewhere. The row's height and the placement of its parts come from one routine, run once to
 * measure and once to place, so the two cannot disagree. WrapText measures with wrapped_text_size
 * and paints with draw_wrapped_text on the same font and width, so its reported height matches
 * what it draws.
 */
#include "ui/settings/settings_parts.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/kit/qt_color.h"
#include "ui/kit/text_input.h"
#include "ui/kit/text_wrap.h"
#include "ui/kit/theme_global.h"

namespace korvix {

namespace {
// The width a FieldSlot asks for while it holds a field, and the most it may take.
constexpr int kFieldWidth = 300;
// The minimum size hint of a slot with a field; an empty slot reports 0 for both widths.
constexpr int kFieldMinWidth = 180;
}  // namespace

// ---- WrapText ----

WrapText::WrapText(const QString& text, int pixel_size, int weight, ThemeColor color, int max_width, QWidget* parent)
    : Part(parent) {
    set_font(pixel_size, weight);
    set_text_color(std::move(color));
    set_text(text);
    setMaximumWidth(max_width);
    // Height-for-width makes parent layouts ask heightForWidth at the offered width rather than
    // trusting the sizeHint height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrapText::heightForWidth(int width) const {
    // The layout may offer more than the text may take.
    const int w = std::max(1, std::min(width, maximumWidth()));
    // At least 1 px, so a zero width offered during layout still reaches the measurement; a width
    // of 800 with a 460 px maximum is measured at 460.
    return static_cast<int>(std::ceil(wrapped_text_size(text(), text_font(), w).height()));
}

QSize WrapText::sizeHint() const {
    // Measured at the maximum width, the widest resulting line is the natural width, so short text
    // asks only for its own line and long text asks for the cap.
    const int natural = static_cast<int>(std::ceil(wrapped_text_size(text(), text_font(), maximumWidth()).width()));
    const int w = std::min(natural, maximumWidth());
    return {w, heightForWidth(w)};
}

// No minimum width, only one line's height, so a row may narrow the text to anything and let it
// wrap.
QSize WrapText::minimumSizeHint() const { return {0, QFontMetrics(text_font()).height()}; }

void WrapText::paintEvent(QPaintEvent*) {
    // Colours come from the current theme, so nothing is painted before one is installed.
    if (!theme_installed()) return;
    QPainter p(this);
    p.setOpacity(current_opacity());
    p.setFont(text_font());
    p.setPen(to_qcolor(current_text_color()));
    draw_wrapped_text(p, text(), text_font(), QRectF(rect()));
}

// ---- SettingsToggle ----

SettingsToggle::SettingsToggle(const std::string& id, std::function<void()> on_click, QWidget* parent) : Part(parent) {
    set_id(ElementId(id));
    // Must match the 36 x 20 pill painted below; the fixed policy keeps layouts from stretching
    // it.
    setFixedSize(36, 20);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    set_on_click(std::move(on_click));
    setProperty("checked", false);
}

void SettingsToggle::set_on(bool on) {
    // Repeated calls with the same value cause no repaint, so syncing every frame is cheap.
    if (on == on_) return;
    on_ = on;
    setProperty("checked", on);
    update();
}

void SettingsToggle::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    const Theme& t = current_theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(current_opacity());
    QPainterPath pill;
    // A radius of half the height makes both ends fully round.
    pill.addRoundedRect(QRectF(0, 0, 36, 20), 10, 10);
    p.fillPath(pill, to_qcolor(on_ ? t.accent : t.border_strong));
    QPainterPath knob;
    // The 16 px knob sits 2 px in from either edge: x 2 when off, and x 18 when on, since 18 + 16
    // = 34 leaves 2 px before the 36 px edge.
    knob.addEllipse(QRectF(on_ ? 18 : 2, 2, 16, 16));
    p.fillPath(knob, to_qcolor(on_ ? t.accent_text : t.text));
}

// ---- SettingRow ----

namespace {

// The height an item takes at a width.
int item_height(const QLayoutItem* item, int width) {
    // Wrapping items (text, nested rows) are measured at the width; others use their size hint's
    // height.
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

// The widest a control is given within room: its size hint at most, and a wrapping control only as
// wide as its lines, so that its background ends where its items do.
int control_width(const QLayoutItem* item, int room) {
    // Example: with 250 px of room, a 400 px hint and a flow layout whose lines use 230 px at 250,
    // the control gets 230.
    const int w = std::min(room, item->sizeHint().width());
    if (const QWidget* widget = item->widget())
        if (const auto* flow = dynamic_cast<const FlowLayout*>(widget->layout()))
            return std::min(w, flow->used_width(w));
    return w;
}

}  // namespace

// The label column and the control, side by side while the label keeps a readable width beside the
// whole control, else the control under the label. Nothing in it has a minimum width: narrower
// than its control, the control is narrowed too (and wraps, if it can).
class SettingRow::Layout final : public QLayout {
public:
    explicit Layout(QWidget* parent) : QLayout(parent) {}
    // The layout owns its two items and deletes them itself; takeAt clears a pointer so a taken
    // item is not deleted here.
    ~Layout() override {
        delete left_;
        delete control_;
    }
    void set_on_stacked(std::function<void(bool)> f) { on_stacked_ = std::move(f); }
    bool stacked() const { return stacked_; }

    // The first item added becomes the label column and the next the control, matching the order
    // in the SettingRow constructor.
    void addItem(QLayoutItem* item) override { (left_ ? control_ : left_) = item; }
    int count() const override { return (left_ ? 1 : 0) + (control_ ? 1 : 0); }
    // Indices stay dense: with no label, index 0 is the control and index 1 is nothing.
    QLayoutItem* itemAt(int index) const override {
        if (index == 0) return left_ ? left_ : control_;
        return index == 1 && left_ ? control_ : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        QLayoutItem* item = itemAt(index);
        if (item == left_)
            left_ = nullptr;
        else if (item == control_)
            control_ = nullptr;
        return item;
    }
    // The row never asks for extra space in either direction.
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Measures without placing; only the width of the rect is read.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // The side-by-side size: label and full control with the gap between, as tall as the taller
    // one.
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        QSize size = left_ ? left_->sizeHint() : QSize();
        if (has_control()) {
            const QSize c = control_->sizeHint();
            size = QSize(size.width() + kGap + c.width(), std::max(size.height(), c.height()));
        }
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    // Only the margins, so a parent may narrow the row freely; stacking and wrapping absorb the
    // lack of width.
    QSize minimumSize() const override {
        const QMargins m = contentsMargins();
        return {m.left() + m.right(), m.top() + m.bottom()};
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    static constexpr int kGap = static_cast<int>(2 * kRemPx);
    static constexpr int kStackGap = static_cast<int>(0.5 * kRemPx);

    // A hidden control's widget item reports empty, so the label then takes the whole row.
    bool has_control() const { return control_ && !control_->isEmpty(); }

    // Lays the row out within rect (placing its parts when apply); returns its height.
    int arrange(const QRect& rect, bool apply) const {
        const QMargins m = contentsMargins();
        const QRect area = rect.marginsRemoved(m);
        const int room = std::max(0, area.width());
        int height = 0;
        if (!has_control()) {
            height = left_ ? item_height(left_, room) : 0;
            if (apply && left_) left_->setGeometry(QRect(area.topLeft(), QSize(room, height)));
        } else {
            // The label needs its own width but never more than kLabelColumnMinWidth, so a long
            // label alone does not force stacking while 160 px remain beside the control.
            const int readable = left_ ? std::min(left_->sizeHint().width(), kLabelColumnMinWidth) : 0;
            const int whole = control_->sizeHint().width();
            // Example: a label hinting 120 px and a 300 px control stay side by side only while
            // the room is at least 420 px plus kGap.
            const bool stack = readable + kGap + whole > room;
            // The control may lay itself out differently under the label: it hears first.
            if (apply && stack != stacked_) {
                // stacked_ is mutable because arrange is const; it changes only when placing,
                // never when merely measuring.
                stacked_ = stack;
                if (on_stacked_) on_stacked_(stack);
            }
            if (!stack) {
                // The label column takes all room left of the full-width control, which sits at
                // the right edge; both are centred vertically on the taller.
                const int left_w = room - kGap - whole;
                const int left_h = left_ ? item_height(left_, left_w) : 0;
                const int control_h = item_height(control_, whole);
                height = std::max(left_h, control_h);
                if (apply) {
                    if (left_) left_->setGeometry(QRect(area.x(), area.y() + (height - left_h) / 2, left_w, left_h));
                    control_->setGeometry(
                        QRect(area.x() + room - whole, area.y() + (height - control_h) / 2, whole, control_h));
                }
            } else {
                const int left_h = left_ ? item_height(left_, room) : 0;
                // No label means no gap above the control.
                const int gap = left_ ? kStackGap : 0;
                const int control_w = control_width(control_, room);
                const int control_h = item_height(control_, control_w);
                height = left_h + gap + control_h;
                if (apply) {
                    if (left_) left_->setGeometry(QRect(area.topLeft(), QSize(room, left_h)));
                    control_->setGeometry(QRect(area.x(), area.y() + left_h + gap, control_w, control_h));
                }
            }
        }
        // Margins are added back, since the parts were placed inside them.
        return height + m.top() + m.bottom();
    }

    QLayoutItem* left_ = nullptr;
    QLayoutItem* control_ = nullptr;
    std::function<void(bool)> on_stacked_;
    mutable bool stacked_ = false;
};

SettingRow::SettingRow(const QString& label, const QString& hint, QWidget* control, QWidget* parent) : QWidget(parent) {
    layout_ = new Layout(this);
    // Only top and bottom margins; the bottom one keeps the rule clear of the parts.
    layout_->setContentsMargins(0, static_cast<int>(0.75 * kRemPx), 0, static_cast<int>(0.75 * kRemPx));

    auto* left = new QWidget(this);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(0.125 * kRemPx));
    // A label wraps like the hint when the control leaves it little room.
    label_ = new WrapText(label, 13, QFont::Medium, ThemeColor(), QWIDGETSIZE_MAX, left);
    label_->setObjectName(QStringLiteral("row-label"));
    column->addWidget(label_);
    if (!hint.isEmpty()) {
        // The hint is capped at 460 px, so a long hint wraps even in a wide row.
        hint_ = new WrapText(hint, 12, QFont::Normal, &Theme::muted, 460, left);
        hint_->setObjectName(QStringLiteral("row-hint"));
        column->addWidget(hint_);
    }
    layout_->addWidget(left);
    if (control) {
        // The control is reparented to the row before the layout takes it.
        control->setParent(this);
        control_ = control;
        layout_->addWidget(control);
    }
}

bool SettingRow::stacked() const { return layout_->stacked(); }

void SettingRow::set_on_stacked(std::function<void(bool)> on_stacked) {
    layout_->set_on_stacked(std::move(on_stacked));
}

void SettingRow::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    QPainter p(this);
    // The 1 px rule along the bottom edge, in the theme's border colour.
    p.fillRect(QRectF(0, height() - 1, width(), 1), to_qcolor(current_theme().border));
}

// ---- SettingsGroup ----

SettingsGroup::SettingsGroup(const QString& title, const QString& intro, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    // The 2 rem bottom margin separates one group from the next.
    outer->setContentsMargins(0, 0, 0, static_cast<int>(2 * kRemPx));
    outer->setSpacing(static_cast<int>(0.25 * kRemPx));

    auto* header = new QWidget(this);
    auto* hl = new QVBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, static_cast<int>(0.5 * kRemPx));
    hl->setSpacing(static_cast<int>(0.125 * kRemPx));
    auto* t = new Part(header);
    t->setObjectName(QStringLiteral("group-title"));
    t->set_font(15, QFont::DemiBold);
    t->set_word_wrap(true);
    t->set_text(title);
    hl->addWidget(t);
    if (!intro.isEmpty()) {
        // The intro is capped at 560 px and wraps beyond it.
        auto* i = new WrapText(intro, 13, QFont::Normal, &Theme::muted, 560, header);
        i->setObjectName(QStringLiteral("group-intro"));
        hl->addWidget(i);
    }
    outer->addWidget(header);

    auto* rows = new QWidget(this);
    rows_ = new QVBoxLayout(rows);
    rows_->setContentsMargins(0, 0, 0, 0);
    // No spacing: each row's own margins and rule separate the rows.
    rows_->setSpacing(0);
    outer->addWidget(rows);
}

void SettingsGroup::add_row(QWidget* row) { rows_->addWidget(row); }

// ---- FieldSlot ----

FieldSlot::FieldSlot(QWidget* parent) : QWidget(parent) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // An empty slot takes no width, so a row without a field lays out as if it were absent.
    setFixedWidth(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FieldSlot::place(TextInput* input) {
    if (field_ == input) return;
    // A field that another parent has taken since is left where it is; only a field still held
    // here is removed and hidden.
    if (field_ && field_->parentWidget() == this) {
        layout_->removeWidget(field_);
        field_->hide();
    }
    field_ = input;
    if (input) {
        input->setParent(this);
        layout_->addWidget(input);
        input->show();
        // setFixedWidth pinned both minimum and maximum, so both are reset: any width from 0 up to
        // 300 px.
        setMinimumWidth(0);
        setMaximumWidth(kFieldWidth);
    } else {
        // Without a field the slot collapses to zero width again.
        setFixedWidth(0);
    }
    // Makes the row re-measure after the width limits changed.
    updateGeometry();
}

QSize FieldSlot::sizeHint() const { return {field_ ? kFieldWidth : 0, QWidget::sizeHint().height()}; }

QSize FieldSlot::minimumSizeHint() const { return {field_ ? kFieldMinWidth : 0, QWidget::minimumSizeHint().height()}; }

// The QPointer reads null once the field is destroyed, and qobject_cast gives null for anything
// that is not a TextInput.
TextInput* FieldSlot::field() const { return qobject_cast<TextInput*>(field_.data()); }

}  // namespace korvix
