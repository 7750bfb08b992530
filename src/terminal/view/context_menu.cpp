/*
 * Builds a fixed-width panel of four PanelText rows, each passing its press to the on_item
 * callback with its ContextMenuItem. set_colors and set_copy_enabled store only real changes and
 * then call restyle, which takes the panel and row colours from find_bar_colors and enables or
 * disables the Copy row. paintEvent fills a rounded body and draws a 1 px border in those colours.
 * placement clamps a press point so the panel stays inside the view, and the mouse handlers accept
 * their events so they stay with the panel.
 */
#include "terminal/view/context_menu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "terminal/view/find_bar.h"
#include "terminal/view/panel.h"
#include "terminal/view/view.h"

namespace korvix {

namespace {

// Scales the existing alpha instead of replacing it, so a colour that is already translucent gets
// fainter still: alpha 0.55 times 0.7 gives 0.385.
QColor with_alpha(QColor c, qreal a) {
    c.setAlphaF(c.alphaF() * a);
    return c;
}

// Corner radius of the panel, half a panel rem; paintEvent shrinks it by 0.5 for the inset border
// so the stroke follows the curve of the fill.
constexpr qreal kRadius = 0.5 * kPanelRemPx;

}  // namespace

TerminalContextMenu::TerminalContextMenu(std::function<void(ContextMenuItem)> on_item, QWidget* parent)
    : QWidget(parent), on_item_(std::move(on_item)) {
    setObjectName("terminal-menu");
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    struct ItemDef {
        const char* id;
        const char* label;
        ContextMenuItem item;
    };
    // The order fixes the rows_ indices, and restyle treats index 0 as Copy, so Copy must stay
    // first.
    const ItemDef specs[4] = {{"menu-copy", "Copy", ContextMenuItem::Copy},
                              {"menu-paste", "Paste", ContextMenuItem::Paste},
                              {"menu-select-all", "Select All", ContextMenuItem::SelectAll},
                              {"menu-clear", "Clear", ContextMenuItem::Clear}};
    for (size_t i = 0; i < 4; ++i) {
        const ContextMenuItem item = specs[i].item;
        auto* row = new PanelText(this);
        // Each connection captures its own item by value, so each row reports its own entry;
        // on_item_ is tested because the callback may be empty.
        connect(row, &PanelText::pressed, this, [this, item] {
            if (on_item_) on_item_(item);
        });
        row->set_id(QString::fromLatin1(specs[i].id));
        row->setText(QString::fromUtf8(specs[i].label));
        row->set_font_px(13);
        row->set_padding(12, 4, 12, 4);
        row->set_radius(kPanelControlRadius);
        rows_[i] = row;
        layout->addWidget(row);
    }
    // Default QColors are invalid and never equal white or black, so this first call always runs
    // restyle and the rows have colours before the view sets the terminal's.
    set_colors(Qt::white, Qt::black);
}

void TerminalContextMenu::set_colors(QColor fg, QColor bg) {
    if (fg == fg_ && bg == bg_) return;
    fg_ = fg;
    bg_ = bg;
    restyle();
}

void TerminalContextMenu::set_copy_enabled(bool on) {
    if (on == copy_enabled_) return;
    copy_enabled_ = on;
    restyle();
}

void TerminalContextMenu::restyle() {
    // The find bar's overlay colours.
    const FindBarColors colors = find_bar_colors(fg_, bg_);
    panel_background_ = colors.panel_background;
    panel_border_ = colors.panel_border;
    for (size_t i = 0; i < rows_.size(); ++i) {
        PanelText* row = rows_[i];
        // Only the Copy row can be disabled; the other three rows are always enabled.
        const bool enabled = i != 0 || copy_enabled_;
        // A disabled row gets no mouse events: a press on it stays with the panel.
        row->setEnabled(enabled);
        row->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // A disabled row gets only a faded text colour and no hover background.
        if (enabled)
            row->set_colors(colors.primary_text, colors.hover_background);
        else
            row->set_colors(with_alpha(colors.secondary_text, 0.7));
        row->update();
    }
    update();
}

void TerminalContextMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath body;
    body.addRoundedRect(r, kRadius, kRadius);
    p.fillPath(body, panel_background_);
    // A 1 px border inside the edge.
    p.setPen(QPen(panel_border_, 1.0));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1 px stroke on whole pixels just inside the fill instead of
    // straddling its edge.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
}

QPoint TerminalContextMenu::placement(QPointF at, QSizeF view) {
    // Clamps x to [0, width - kReachX], with the upper bound floored at 0 so a view narrower than
    // kReachX pins the panel to the left edge; e.g. width 500 and a press at x 400 gives 316.
    const double left = std::min(std::max(at.x(), 0.0), std::max(view.width() - kReachX, 0.0));
    const double top = std::min(std::max(at.y(), 0.0), std::max(view.height() - kReachY, 0.0));
    // Both values are already non-negative, so the cast rounds them down.
    return QPoint(static_cast<int>(left), static_cast<int>(top));
}

// Presses on the panel outside the items neither close it nor reach the grid.
void TerminalContextMenu::mousePressEvent(QMouseEvent* e) { e->accept(); }
void TerminalContextMenu::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void TerminalContextMenu::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

}  // namespace korvix
