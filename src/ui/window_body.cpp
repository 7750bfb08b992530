/*
 * Tiles the borrowed terminal views of one window's active workspace. sync() reads the workspace
 * from the application state and finds each pane's view through its session. It then adopts new
 * views as children, detaches the ones that left, and has layout_views() give each view the cell
 * that split_cells computes for its pane index. Cells are computed again from tree_ on every
 * resize and paint rather than stored. A view counts as shown only while this widget is its
 * parent, so a view adopted elsewhere is neither counted nor released here.
 */
#include "ui/window_body.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "terminal/view/view.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"
#include "ui/terminal_launcher.h"

namespace korvix {

namespace {

// Recursively divides area among a split's children and appends one rectangle per leaf. Negative
// weights count as zero, and when every weight is zero the children share equally. The gaps come
// off first: a width of 201 with gap 1 and two equal children leaves 200, so each gets 100, the
// first spanning 0 to 100 and the second 101 to 201.
void place(const SplitNode& node, const QRectF& area, int gap, std::vector<std::pair<unsigned, QRect>>& out) {
    switch (node.kind) {
        case SplitNode::Kind::Leaf: {
            // Both edges round from the running double position. QRect's right and bottom are
            // inclusive, hence the minus one: the span 0 to 100 becomes columns 0..99, and the
            // neighbour starting at 101 leaves exactly one gap column.
            const QRect r(QPoint(static_cast<int>(std::lround(area.left())), static_cast<int>(std::lround(area.top()))),
                          QPoint(static_cast<int>(std::lround(area.right())) - 1,
                                 static_cast<int>(std::lround(area.bottom())) - 1));
            out.emplace_back(node.leaf, r);
            return;
        }
        case SplitNode::Kind::Empty: return;
        case SplitNode::Kind::Split: break;
    }
    const size_t n = node.children.size();
    if (n == 0) return;
    double total = 0;
    for (const SplitChild& c : node.children) total += std::max(0.0f, c.weight);
    const double length = node.vertical ? area.height() : area.width();
    // Clamped at zero so an area narrower than its gaps yields empty cells instead of negative
    // sizes.
    const double usable = std::max(0.0, length - gap * static_cast<double>(n - 1));
    double pos = node.vertical ? area.top() : area.left();
    for (size_t i = 0; i < n; ++i) {
        const double share = total > 0 ? usable * std::max(0.0f, node.children[i].weight) / total : usable / n;
        const QRectF sub = node.vertical ? QRectF(area.left(), pos, area.width(), share)
                                         : QRectF(pos, area.top(), share, area.height());
        place(node.children[i].node, sub, gap, out);
        pos += share + gap;
    }
}

}  // namespace

std::vector<std::pair<unsigned, QRect>> split_cells(const SplitNode& tree, const QRect& area, int gap) {
    std::vector<std::pair<unsigned, QRect>> out;
    place(tree, QRectF(area), gap, out);
    return out;
}

WindowBody::WindowBody(AppState& state, std::string window_id, QWidget* parent)
    : QWidget(parent), state_(state), window_id_(std::move(window_id)) {
    setObjectName("window-body");
}

WindowBody::~WindowBody() {
    // Never let Qt delete a borrowed view with its parent.
    for (auto& [pane_id, view] : shown_)
        if (view && view->parentWidget() == this) release(view);
}

// Leaves the view hidden and parentless, so this widget's destruction cannot delete it.
void WindowBody::release(TerminalView* view) {
    view->hide();
    view->setParent(nullptr);
}

// Only views still parented here count; a view reparented elsewhere since the last sync is
// ignored.
bool WindowBody::shows_terminals() const {
    return std::any_of(shown_.begin(), shown_.end(),
                       [this](const auto& p) { return p.second && p.second->parentWidget() == this; });
}

TerminalView* WindowBody::view_for(const std::string& pane_id) const {
    for (const auto& [id, view] : shown_)
        if (id == pane_id && view && view->parentWidget() == this) return view;
    return nullptr;
}

void WindowBody::sync() {
    // A missing or parked workspace leaves this list and the tree empty, so every view shown
    // before is released. Entries may hold null for panes without a running terminal; they keep
    // their index so that pane's cell is still painted.
    std::vector<std::pair<std::string, QPointer<TerminalView>>> next;
    const Workspace* ws = state_.active_workspace(window_id_);
    if (ws && !ws->parked) {
        for (const Pane& pane : ws->panes) next.emplace_back(pane.id, terminal_view_of(state_, pane.id));
        tree_ = build_split_tree(ws->layout, static_cast<unsigned>(ws->panes.size()), ws->split);
    } else {
        tree_ = SplitNode::make_empty();
    }
    // Views no longer shown here go back to their owners, detached.
    for (auto& [id, view] : shown_) {
        // A view another widget has adopted since is no longer this body's to detach.
        if (!view || view->parentWidget() != this) continue;
        const bool kept = std::any_of(next.begin(), next.end(), [&](const auto& p) { return p.second == view; });
        if (!kept) release(view);
    }
    shown_ = std::move(next);
    for (auto& [id, view] : shown_) {
        if (!view) continue;
        // Qt hides a widget when its parent changes, so layout_views must run after this to show
        // each placed view again.
        if (view->parentWidget() != this) view->setParent(this);
    }
    layout_views();
    update();
}

void WindowBody::layout_views() {
    // Cell indices are pane indices into shown_. A cell past the list or with a null view is
    // skipped, and any view that gets no cell is hidden.
    const auto cells = split_cells(tree_, rect(), kGap);
    std::vector<bool> placed(shown_.size(), false);
    for (const auto& [index, r] : cells) {
        if (index >= shown_.size()) continue;
        TerminalView* view = shown_[index].second;
        if (!view) continue;
        // Geometry is set only when it changed, so a sync that moves nothing sends the views no
        // resize.
        if (view->geometry() != r) view->setGeometry(r);
        if (!view->isVisible()) view->show();
        placed[index] = true;
    }
    for (size_t i = 0; i < shown_.size(); ++i)
        if (!placed[i] && shown_[i].second) shown_[i].second->hide();
}

void WindowBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_views();
}

void WindowBody::paintEvent(QPaintEvent*) {
    // Nothing is painted until a theme is installed, since both colours come from it.
    if (!theme_installed()) return;
    QPainter p(this);
    // What shows between the cells and in cells without a terminal.
    p.fillRect(rect(), to_qcolor(current_theme().background));
    p.setPen(Qt::NoPen);
    const QColor line = to_qcolor(current_theme().border_strong);
    // Cells whose pane has no view, or whose index is past shown_, are filled with the strong
    // border colour over the background.
    for (const auto& [index, r] : split_cells(tree_, rect(), kGap))
        if (index >= shown_.size() || !shown_[index].second) p.fillRect(r.adjusted(0, 0, 0, 0), line);
}

}  // namespace korvix
