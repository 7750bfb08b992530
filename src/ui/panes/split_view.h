#pragma once
// The tiled terminals of the active workspace: long-lived cells matched to panes by id, placed
// by the layout tree with exact 1 px gaps, open slots for empty cells and the draggable divider.
// A swap, a move or a layout change only moves cells: the terminal views stay where they are
// inside their cells, so shells keep running and a focused terminal keeps the focus.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/panes/pane_cell.h"
#include "viewmodel/panes_view.h"
#include "viewmodel/split_geometry.h"

namespace korvix {

class AppState;

// An empty cell of the quarters layout: a dashed button that adds a terminal.
class OpenSlot final : public QWidget {
    Q_OBJECT
public:
    OpenSlot(AppState& state, unsigned number, QWidget* parent = nullptr);
    Part* button() const { return button_; }

private:
    Part* button_ = nullptr;
};

// The line between the main pane and the rest. Dragging it sets the workspace's split ratio on
// every move; a double click resets it.
class SplitDivider final : public Part {
    Q_OBJECT
public:
    SplitDivider(AppState& state, QWidget* parent = nullptr);
    void sync(const std::string& workspace_id, const DividerGeometry& geometry);
    bool dragging() const { return dragging_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    AppState& state_;
    std::string workspace_id_;
    DividerGeometry geometry_;
    Part* line_ = nullptr;
    bool dragging_ = false;
};

class SplitView final : public QWidget {
    Q_OBJECT
public:
    using ViewLookup = std::function<QWidget*(const std::string& pane_id)>;

    SplitView(AppState& state, ViewLookup terminal_view, std::function<void(const std::string&)> reveal_folder,
              QWidget* parent = nullptr);
    // Hands every borrowed view back before the cells go.
    ~SplitView() override;

    // Shows the frame's active workspace (nothing for none or a parked one).
    void sync(const WindowViewModel& vm);
    // Gives every borrowed view back and drops the cells.
    void clear();

    PaneCell* cell_for(const std::string& pane_id) const;
    std::vector<PaneCell*> cells() const;
    SplitDivider* divider() const { return divider_; }
    const SplitGeometry& geometry() const { return geometry_; }
    // Placements done since the view was made (for measurements).
    int placements() const { return placements_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void drop_cell(std::map<std::string, PaneCell*>::iterator it);

    AppState& state_;
    ViewLookup terminal_view_;
    std::function<void(const std::string&)> reveal_folder_;
    std::string workspace_id_;
    std::vector<std::string> order_;  // pane ids by index
    SplitNode tree_ = SplitNode::make_empty();
    bool has_tree_ = false;
    SplitGeometry geometry_;
    std::map<std::string, PaneCell*> cells_;
    std::map<unsigned, OpenSlot*> slots_;
    QWidget* split_wrapper_ = nullptr;
    SplitDivider* divider_ = nullptr;
    int placements_ = 0;
    quint64 last_press_ = 0;
    std::string last_pane_;
};

}  // namespace korvix
