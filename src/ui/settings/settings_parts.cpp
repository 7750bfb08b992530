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

// ---- WrapText ----

WrapText::WrapText(const QString& text, int pixel_size, int weight, ThemeColor color, int max_width, QWidget* parent)
    : Part(parent) {
    set_font(pixel_size, weight);
    set_text_color(std::move(color));
    set_text(text);
    setMaximumWidth(max_width);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrapText::heightForWidth(int width) const {
    // The layout may offer more than the text may take.
    const int w = std::max(1, std::min(width, maximumWidth()));
    return static_cast<int>(std::ceil(wrapped_text_size(text(), text_font(), w).height()));
}

QSize WrapText::sizeHint() const {
    const int natural = static_cast<int>(std::ceil(wrapped_text_size(text(), text_font(), maximumWidth()).width()));
    const int w = std::min(natural, maximumWidth());
    return {w, heightForWidth(w)};
}

QSize WrapText::minimumSizeHint() const { return {0, QFontMetrics(text_font()).height()}; }

void WrapText::paintEvent(QPaintEvent*) {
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
    setFixedSize(36, 20);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    set_on_click(std::move(on_click));
    setProperty("checked", false);
}

void SettingsToggle::set_on(bool on) {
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
    pill.addRoundedRect(QRectF(0, 0, 36, 20), 10, 10);
    p.fillPath(pill, to_qcolor(on_ ? t.accent : t.border_strong));
    QPainterPath knob;
    knob.addEllipse(QRectF(on_ ? 18 : 2, 2, 16, 16));
    p.fillPath(knob, to_qcolor(on_ ? t.accent_text : t.text));
}

// ---- SettingRow ----

SettingRow::SettingRow(const QString& label, const QString& hint, QWidget* control, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, static_cast<int>(0.75 * kRemPx), 0, static_cast<int>(0.75 * kRemPx));
    row->setSpacing(static_cast<int>(2 * kRemPx));

    auto* left = new QWidget(this);
    left->setMinimumWidth(0);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(0.125 * kRemPx));
    // A label wraps like the hint when the control leaves it little room.
    label_ = new WrapText(label, 13, QFont::Medium, ThemeColor(), QWIDGETSIZE_MAX, left);
    label_->setObjectName(QStringLiteral("row-label"));
    column->addWidget(label_);
    if (!hint.isEmpty()) {
        hint_ = new WrapText(hint, 12, QFont::Normal, &Theme::muted, 460, left);
        hint_->setObjectName(QStringLiteral("row-hint"));
        column->addWidget(hint_);
    }
    // However wide the control wants to be, the label and its hint keep room to be read.
    int natural = label_->sizeHint().width();
    if (hint_) natural = std::max(natural, hint_->sizeHint().width());
    left->setMinimumWidth(std::min(natural, kLabelColumnMinWidth));
    row->addWidget(left, 1, Qt::AlignVCenter);
    if (control) {
        control->setParent(this);
        row->addWidget(control, 0, Qt::AlignVCenter | Qt::AlignRight);
    }
}

void SettingRow::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    QPainter p(this);
    p.fillRect(QRectF(0, height() - 1, width(), 1), to_qcolor(current_theme().border));
}

// ---- SettingsGroup ----

SettingsGroup::SettingsGroup(const QString& title, const QString& intro, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, static_cast<int>(2 * kRemPx));
    outer->setSpacing(static_cast<int>(0.25 * kRemPx));

    auto* header = new QWidget(this);
    auto* hl = new QVBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, static_cast<int>(0.5 * kRemPx));
    hl->setSpacing(static_cast<int>(0.125 * kRemPx));
    auto* t = new Part(header);
    t->setObjectName(QStringLiteral("group-title"));
    t->set_font(15, QFont::DemiBold);
    t->set_text(title);
    hl->addWidget(t);
    if (!intro.isEmpty()) {
        auto* i = new WrapText(intro, 13, QFont::Normal, &Theme::muted, 560, header);
        i->setObjectName(QStringLiteral("group-intro"));
        hl->addWidget(i);
    }
    outer->addWidget(header);

    auto* rows = new QWidget(this);
    rows_ = new QVBoxLayout(rows);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    outer->addWidget(rows);
}

void SettingsGroup::add_row(QWidget* row) { rows_->addWidget(row); }

// ---- FlowLayout ----

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {}

FlowLayout::~FlowLayout() {
    for (QLayoutItem* item : items_) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::sizeHint() const { return minimumSize(); }

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x(), y = area.y(), line = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += line + spacing_;
            line = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing_;
        line = std::max(line, hint.height());
    }
    return y + line - rect.y() + m.bottom();
}

// ---- FieldSlot ----

FieldSlot::FieldSlot(QWidget* parent) : QWidget(parent) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    setFixedWidth(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void FieldSlot::place(TextInput* input) {
    if (field_ == input) return;
    if (field_ && field_->parentWidget() == this) {
        layout_->removeWidget(field_);
        field_->hide();
    }
    field_ = input;
    if (input) {
        input->setParent(this);
        layout_->addWidget(input);
        input->show();
    }
    setFixedWidth(input ? 300 : 0);
}

TextInput* FieldSlot::field() const { return qobject_cast<TextInput*>(field_.data()); }

}  // namespace korvix
