/*
 * Shows the active workspace's terminals in a split layout, with one PaneCell per running pane, a
 * dashed "New terminal" slot for each empty leaf and at most one draggable divider. sync rebuilds
 * the set of cells from the view model, reusing cells by pane id and lending each its terminal
 * widget from the lookup, then builds the split tree; place turns the tree into pixel rectangles
 * for the current size and moves, shows, hides, creates or deletes children accordingly, and runs
 * again on every resize. The divider turns drags into split ratios and double clicks into a reset
 * through AppState. An application-wide event filter makes a left press inside any cell reveal
 * that pane.
 */
#include "ui/panes/split_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "state/app_state.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"

namespace korvix {

namespace {

QRect qrect(const PxRect& r) { return QRect(r.x, r.y, r.width, r.height); }

// Shared by the slot button and its plus icon so they hover together; the divider and its line
// share the second group.
const QString kSlotGroup = QStringLiteral("open-slot");
const QString kDividerGroup = QStringLiteral("divider");

// The slot's button: its own painted dashed outline around the plus and the label.
class DashedPart final : public Part {
public:
    using Part::Part;

protected:
    void paintEvent(QPaintEvent* event) override {
        Part::paintEvent(event);
        if (!theme_installed()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(current_opacity());
        // Dashed outline in border_strong at the part's opacity, inset half a pixel with a radius
        // half a pixel smaller to match.
        QPen pen(to_qcolor(current_theme().border_strong), 1.0, Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kControlRadius - 0.5, kControlRadius - 0.5);
    }
};

}  // namespace

// ---- Open slot ----

OpenSlot::OpenSlot(AppState& state, unsigned number, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("open-slot-cell"));
    auto* outer = new QVBoxLayout(this);
    // Padding of 0.75 of kRemPx, truncated to whole pixels.
    const int pad = static_cast<int>(0.75 * kRemPx);
    outer->setContentsMargins(pad, pad, pad, pad);
    button_ = new DashedPart(this);
    button_->set_id(ElementId("open-slot", number));
    button_->set_hover_group(kSlotGroup);
    button_->set_radius(kControlRadius);
    button_->set_text_color(&Theme::muted);
    hover_text_color(button_, &Theme::text);
    // Any slot adds a terminal the same way; the slot's number only goes into its element id.
    button_->set_on_click([&state] { state.add_terminal(); });
    auto* column = new QVBoxLayout(button_);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(icon(Icon::Plus, 20, &Theme::muted, &Theme::text, kSlotGroup, button_), 0, Qt::AlignHCenter);
    auto* label = new Part(button_);
    label->set_text(QStringLiteral("New terminal"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->set_text_centered(true);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    outer->addWidget(button_);
}

// ---- Divider ----

SplitDivider::SplitDivider(AppState& state, QWidget* parent) : Part(parent), state_(state) {
    set_hover_group(kDividerGroup);
    line_ = new Part(this);
    line_->setObjectName(QStringLiteral("divider-line"));
    line_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The line is recoloured with accent when the divider's hover group is hovered.
    divider_group_hover(line_, kDividerGroup, &Theme::accent);
}

void SplitDivider::sync(const std::string& workspace_id, const DividerGeometry& g) {
    // The object name is rebuilt only when the workspace changes, as "divider-w1" for workspace
    // "w1".
    if (workspace_id != workspace_id_) {
        workspace_id_ = workspace_id;
        setObjectName(QString::fromStdString("divider-" + workspace_id));
    }
    geometry_ = g;
    const QRect handle = qrect(g.handle);
    if (geometry() != handle) setGeometry(handle);
    // The line comes in the parent's coordinates and is moved into the handle's: a handle at x =
    // 300 with its line at x = 302 puts the line at x = 2.
    const QRect line = qrect(g.line).translated(-g.handle.x, -g.handle.y);
    if (line_->geometry() != line) line_->setGeometry(line);
    // A vertical divider gets the vertical split cursor, a horizontal one the horizontal.
    setCursor(g.vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
}

void SplitDivider::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored so they pass on to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_ = true;
    event->accept();
}

void SplitDivider::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!dragging_ || !parentWidget()) return;
    // The pointer is mapped into the parent's coordinates, the space geometry_ was laid out in.
    const QPointF at = parentWidget()->mapFromGlobal(event->globalPosition());
    // Nothing that is not a finite ratio leaves here (a split without length gives none).
    if (const auto r = split_ratio_at(geometry_, at.x(), at.y())) {
        // Copied so the argument does not alias workspace_id_, which a resync triggered by the
        // call would rewrite.
        const std::string id = workspace_id_;
        state_.set_split_ratio(id, *r);
    }
}

void SplitDivider::mouseReleaseEvent(QMouseEvent* event) {
    // Any release ends the drag.
    dragging_ = false;
    event->accept();
}

void SplitDivider::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // A double click also ends any drag before the split goes back to its reset state.
    dragging_ = false;
    const std::string id = workspace_id_;
    state_.reset_split(id);
}

// ---- Split view ----

SplitView::SplitView(AppState& state, ViewLookup terminal_view, std::function<void(const std::string&)> reveal_folder,
                     QWidget* parent)
    : QWidget(parent),
      state_(state),
      terminal_view_(std::move(terminal_view)),
      reveal_folder_(std::move(reveal_folder)) {
    setObjectName(QStringLiteral("split-view"));
    setFocusPolicy(Qt::NoFocus);
    split_wrapper_ = new QWidget(this);
    // Mouse-transparent and hidden until a geometry has a divider; place sizes it to the split's
    // rectangle.
    split_wrapper_->setAttribute(Qt::WA_TransparentForMouseEvents);
    split_wrapper_->hide();
    divider_ = new SplitDivider(state_, this);
    divider_->hide();
    // Filtering the whole application lets presses on a terminal's inner widgets be seen here too.
    qApp->installEventFilter(this);
}

// Clearing on destruction makes every cell release its borrowed view first.
SplitView::~SplitView() { clear(); }

// The cell leaves the map, gives back its view, and is hidden at once, then deleted on the event
// loop.
void SplitView::drop_cell(std::map<std::string, PaneCell*>::iterator it) {
    PaneCell* cell = it->second;
    cells_.erase(it);
    cell->release_view();
    cell->hide();
    cell->deleteLater();
}

void SplitView::clear() {
    while (!cells_.empty()) drop_cell(cells_.begin());
    for (auto& [n, slot] : slots_) {
        slot->hide();
        slot->deleteLater();
    }
    slots_.clear();
    order_.clear();
    has_tree_ = false;
    workspace_id_.clear();
    // With an empty geometry the next place compares as moved and repaints.
    geometry_ = {};
    if (divider_) divider_->hide();
    if (split_wrapper_) split_wrapper_->hide();
    update();
}

void SplitView::sync(const WindowViewModel& vm) {
    const std::optional<Workspace>& ws = vm.active_workspace;
    // With no active workspace, or a parked one, everything is cleared, but only if something is
    // still shown.
    if (!ws || ws->parked) {
        if (has_tree_ || !cells_.empty()) clear();
        return;
    }
    workspace_id_ = ws->id;
    std::vector<std::string> order;
    order.reserve(ws->panes.size());
    std::map<std::string, PaneCell*> kept;
    for (const PaneCellModel& m : build_pane_cells(vm)) {
        order.push_back(m.pane_id);
        // Only running panes get a view, and only when a lookup is set.
        QWidget* view = m.running && terminal_view_ ? terminal_view_(m.pane_id) : nullptr;
        // The id was already pushed to order, so leaf k still matches the k-th pane; a leaf whose
        // pane has no cell stays empty in place.
        if (!view || kept.count(m.pane_id)) continue;  // no terminal (or a repeated id): no cell
        PaneCell* cell = nullptr;
        if (auto it = cells_.find(m.pane_id); it != cells_.end()) {
            cell = it->second;
            // A reused cell is moved out of cells_, so what remains there afterwards is what to
            // drop.
            cells_.erase(it);
        } else {
            cell = new PaneCell(state_, m.pane_id, reveal_folder_, this);
            cell->setGeometry(0, 0, 0, 0);  // placed below; its view is sized once, there
            // Lowered so a new cell goes under the divider.
            cell->lower();
        }
        cell->sync(m);
        cell->lend_view(view);
        kept.emplace(m.pane_id, cell);
    }
    while (!cells_.empty()) drop_cell(cells_.begin());
    cells_ = std::move(kept);
    order_ = std::move(order);
    tree_ = build_split_tree(ws->layout, static_cast<unsigned>(order_.size()), ws->split);
    has_tree_ = true;
    split_wrapper_->setObjectName(QString::fromStdString("split-" + ws->id));
    // Cheap when nothing moved: every placement compares before it sets.
    place();
}

void SplitView::place() {
    // Rectangles for the current size; without a tree the geometry is empty.
    const SplitGeometry g = has_tree_ ? layout_split_tree(tree_, PxRect{0, 0, width(), height()}) : SplitGeometry{};
    const bool moved = !(g == geometry_);
    geometry_ = g;
    ++placements_;

    std::vector<PaneCell*> shown;
    for (const auto& [k, r] : geometry_.leaves) {
        // A leaf beyond the pane list, or whose pane has no cell, places nothing.
        if (k >= order_.size()) continue;
        auto it = cells_.find(order_[k]);
        if (it == cells_.end()) continue;
        PaneCell* cell = it->second;
        if (cell->geometry() != qrect(r)) cell->setGeometry(qrect(r));
        if (!cell->isVisible()) cell->show();
        shown.push_back(cell);
    }
    // Cells with no leaf are hidden, not deleted: with 3 running panes and a 2-leaf layout, the
    // third cell is hidden and keeps its view.
    for (auto& [id, cell] : cells_)
        if (std::find(shown.begin(), shown.end(), cell) == shown.end()) cell->hide();

    std::map<unsigned, OpenSlot*> placed_slots;
    for (const auto& [n, r] : geometry_.open_slots) {
        OpenSlot* slot = nullptr;
        // Slots are reused by number; those the new geometry no longer has are deleted below.
        if (auto it = slots_.find(n); it != slots_.end()) {
            slot = it->second;
            slots_.erase(it);
        } else {
            slot = new OpenSlot(state_, n, this);
        }
        if (slot->geometry() != qrect(r)) slot->setGeometry(qrect(r));
        if (!slot->isVisible()) slot->show();
        placed_slots.emplace(n, slot);
    }
    for (auto& [n, slot] : slots_) {
        slot->hide();
        slot->deleteLater();
    }
    slots_ = std::move(placed_slots);

    if (geometry_.divider) {
        split_wrapper_->setGeometry(qrect(geometry_.divider->split));
        // The wrapper goes under the cells, while the divider is raised above them to take the
        // mouse.
        split_wrapper_->lower();
        split_wrapper_->show();
        divider_->sync(workspace_id_, *geometry_.divider);
        divider_->show();
        divider_->raise();
    } else {
        split_wrapper_->hide();
        divider_->hide();
    }
    // A repaint of the gaps is needed only when the geometry changed.
    if (moved) update();
}

PaneCell* SplitView::cell_for(const std::string& pane_id) const {
    auto it = cells_.find(pane_id);
    return it == cells_.end() ? nullptr : it->second;
}

std::vector<PaneCell*> SplitView::cells() const {
    std::vector<PaneCell*> out;
    // Ordered by pane id, the map's order, not by position in the layout.
    for (const auto& [id, cell] : cells_) out.push_back(cell);
    return out;
}

void SplitView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (has_tree_) place();
}

void SplitView::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    const Theme& t = current_theme();
    QPainter p(this);
    // The split's own colour shows only in the 1 px gaps; every child area has the background.
    const bool split = has_tree_ && tree_.kind == SplitNode::Kind::Split;
    // A split fills everything with background mixed 10% toward text, then covers each cell and
    // slot with the plain background, leaving that colour only in the gaps.
    p.fillRect(rect(), to_qcolor(split ? mix_colors(t.background, t.text, 0.1f) : t.background));
    if (!split) return;
    const QColor bg = to_qcolor(t.background);
    for (const auto& [k, r] : geometry_.leaves) p.fillRect(qrect(r), bg);
    for (const auto& [n, r] : geometry_.open_slots) p.fillRect(qrect(r), bg);
}

bool SplitView::eventFilter(QObject* watched, QEvent* event) {
    // A left press anywhere in a cell (its terminal included) makes that pane the active one.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Walks up from the pressed widget to its window and stops at the first PaneCell that is a
        // direct child of this view.
        for (QWidget* w = static_cast<QWidget*>(watched); w && !w->isWindow(); w = w->parentWidget()) {
            auto* cell = qobject_cast<PaneCell*>(w);
            if (!cell || cell->parentWidget() != this) continue;
            // An ignored press travels up to the parents and passes here again: once per press.
            const auto stamp = static_cast<QMouseEvent*>(event)->timestamp();
            // A press with the same timestamp on the same pane was already handled.
            if (stamp == last_press_ && cell->pane_id() == last_pane_) break;
            last_press_ = stamp;
            last_pane_ = cell->pane_id();
            const std::string id = cell->pane_id();
            state_.reveal_pane(id);
            break;
        }
    }
    // The press is never consumed; it goes on to its target as usual.
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvix
