/*
 * Builds a fixed-width floating menu with four rows (Copy, Paste, Select All, Clear) and reports
 * the chosen row to the owner through on_item_. Each row is a MenuRow that acts on the button
 * press. restyle recolours the panel and rows from the foreground and background given to
 * set_colors, using the find bar's palette, and greys out the Copy row while copying is off.
 * placement clamps the requested corner into the view, and the panel accepts its own mouse events
 * so they stop there.
 */
#include "terminal/view/context_menu.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "terminal/view/find_bar.h"
#include "terminal/view/view.h"
#include "ui/kit/qt_color.h"

namespace korvix {

namespace {

QColor with_alpha(QColor c, qreal a) {
    c.setAlphaF(c.alphaF() * a);
    return c;
}

// A menu row that acts when the button goes down, not on release.
class MenuRow final : public Part {
public:
    // Rows never take focus, so pressing one leaves keyboard focus on the terminal.
    MenuRow(std::function<void()> on_press, QWidget* parent) : Part(parent), on_press_(std::move(on_press)) {
        setFocusPolicy(Qt::NoFocus);
    }
    // Set by restyle; a disabled row swallows presses without calling on_press_.
    bool enabled = true;

protected:
    // The event is accepted even when the row is disabled or the button is not the left one, so
    // the press never falls through to the panel or the grid behind it.
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        if (e->button() == Qt::LeftButton && enabled && on_press_) on_press_();
    }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    // A quick second press arrives as a double click rather than a press; forwarding it makes
    // every press act.
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }

private:
    std::function<void()> on_press_;
};

}  // namespace

TerminalContextMenu::TerminalContextMenu(std::function<void(ContextMenuItem)> on_item, QWidget* parent)
    : FloatingPart({{0, 10, 15, -3}, {0, 4, 6, -4}}, parent), on_item_(std::move(on_item)) {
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
    // The order matters: rows_ is filled by index, and restyle treats index 0 as the Copy row.
    const ItemDef specs[4] = {{"menu-copy", "Copy", ContextMenuItem::Copy},
                           {"menu-paste", "Paste", ContextMenuItem::Paste},
                           {"menu-select-all", "Select All", ContextMenuItem::SelectAll},
                           {"menu-clear", "Clear", ContextMenuItem::Clear}};
    for (size_t i = 0; i < 4; ++i) {
        const ContextMenuItem item = specs[i].item;
        // on_item_ is checked when the row is pressed, so an empty callback makes the rows do
        // nothing.
        auto* row = new MenuRow([this, item] { if (on_item_) on_item_(item); }, this);
        row->set_id(ElementId(specs[i].id));
        row->set_text(QString::fromUtf8(specs[i].label));
        row->set_font(13);
        row->set_padding(12, 4, 12, 4);
        row->set_radius(0.375 * kRemPx);
        rows_[i] = row;
        layout->addWidget(row);
    }
    // Goes through set_colors, so restyle runs here only when these colours differ from the stored
    // fg_ and bg_.
    set_colors(Qt::white, Qt::black);
}

void TerminalContextMenu::set_colors(QColor fg, QColor bg) {
    // Unchanged colours skip the restyle, which matters because the view passes the colours in on
    // every paint while the menu is open.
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
    set_background(to_hsla(colors.panel_background));
    set_border(to_hsla(colors.panel_border), 1.0);
    set_radius(0.5 * kRemPx);
    for (size_t i = 0; i < rows_.size(); ++i) {
        auto* row = static_cast<MenuRow*>(rows_[i]);
        // Only the first row, Copy, can be disabled; the other rows are always enabled.
        const bool enabled = i != 0 || copy_enabled_;
        row->enabled = enabled;
        row->setProperty("enabled", enabled);
        row->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (enabled) {
            row->set_text_color(to_hsla(colors.primary_text));
            row->set_hover(Part::HoverKind::Background, to_hsla(colors.hover_background));
        } else {
            // A disabled row uses the secondary text colour at 70 % of its alpha and gets no hover
            // background.
            row->set_text_color(to_hsla(with_alpha(colors.secondary_text, 0.7)));
            row->set_hover(Part::HoverKind::None);
        }
        row->update();
    }
    update();
}

QPoint TerminalContextMenu::placement(QPointF at, QSizeF view) {
    // Clamps x into [0, width - kReachX]: if that span ends at 600, a point at 780 gives 600, and
    // a negative x gives 0. A view narrower than kReachX pins the menu to 0.
    const double left = std::min(std::max(at.x(), 0.0), std::max(view.width() - kReachX, 0.0));
    const double top = std::min(std::max(at.y(), 0.0), std::max(view.height() - kReachY, 0.0));
    return QPoint(static_cast<int>(left), static_cast<int>(top));
}

// Presses on the panel outside the items neither close it nor reach the grid.
void TerminalContextMenu::mousePressEvent(QMouseEvent* e) { e->accept(); }
void TerminalContextMenu::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void TerminalContextMenu::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

}  // namespace korvix
