#pragma once
// A main window's body until the panes area exists: the terminal views of the window's active
// workspace, tiled by the workspace's layout tree. The views are only borrowed: the application
// state's sessions own them, so the body hands them back (detached) before it goes.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "layout/split_tree.h"
#include "state/app_state.h"

namespace korvix {

class TerminalView;

// The cell rectangles of a tree's leaves (pane index, rectangle) inside `area`, with `gap`
// pixels between neighbours. Rounding is cumulative, so cells tile the area exactly.
std::vector<std::pair<unsigned, QRect>> split_cells(const SplitNode& tree, const QRect& area, int gap);

class WindowBody final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 1;

    WindowBody(AppState& state, std::string window_id, QWidget* parent = nullptr);
    ~WindowBody() override;

    // Places the active workspace's views.
    void sync();
    // Whether any terminal view is shown now.
    bool shows_terminals() const;
    // The view shown for a pane, if any.
    TerminalView* view_for(const std::string& pane_id) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layout_views();
    void release(TerminalView* view);

    AppState& state_;
    std::string window_id_;
    // Pane id -> borrowed view, in the active workspace's order.
    std::vector<std::pair<std::string, QPointer<TerminalView>>> shown_;
    SplitNode tree_;
};

}  // namespace korvix
