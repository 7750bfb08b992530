#pragma once
// One terminal's cell in the split view: the colour strip, the header with the terminal's colour,
// name and note, its folder and close buttons, and the terminal view, which the cell only borrows.
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "ui/kit/drag.h"
#include "ui/panes/panes_parts.h"
#include "viewmodel/panes_view.h"

namespace korvix {

class AppState;

// The header bar of a cell: the drag source of its pane (the window's drag controller carries
// the drag), and the press target of its title.
class PaneHeaderBar final : public Part {
    Q_OBJECT
public:
    explicit PaneHeaderBar(std::function<std::optional<PaneDrag>()> payload, QWidget* parent = nullptr);
    // Presses on these children may start a drag too.
    void watch(QWidget* child);
    bool dragging() const { return gesture_.dragging(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DragGesture gesture_;
};

class PaneCell final : public QWidget, public DropTarget {
    Q_OBJECT
public:
    static constexpr int kStrip = 2;
    static constexpr int kHeader = 28;
    static constexpr int kBorder = 1;

    PaneCell(AppState& state, std::string pane_id, std::function<void(const std::string&)> reveal_folder,
             QWidget* parent = nullptr);
    ~PaneCell() override;

    const std::string& pane_id() const { return pane_id_; }
    void sync(const PaneCellModel& model);
    const PaneCellModel& model() const { return model_; }
    // A dragged header over the cell turns its border accent; dropped, the two panes swap (a
    // drop on its own cell does nothing).
    bool accepts_drag(const PaneDrag& drag) const override;
    void set_drag_over(bool over) override;
    void drop(const PaneDrag& drag) override;
    bool drag_over() const { return drop_highlight_; }

    // Places the borrowed terminal view in the cell; a view that held the keyboard focus keeps it.
    void lend_view(QWidget* view);
    // Hands the view back hidden and without a parent, unless something else has taken it.
    void release_view();
    QWidget* view() const { return view_; }
    // Where the terminal view goes, in cell coordinates.
    QRect terminal_rect() const;
    PaneHeaderBar* header() const { return header_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place_children();

    AppState& state_;
    std::string pane_id_;
    PaneCellModel model_;
    bool synced_ = false;
    bool drop_highlight_ = false;
    PaneHeaderBar* header_ = nullptr;
    Part* title_ = nullptr;
    ColorDot* dot_ = nullptr;
    Part* name_ = nullptr;
    Part* note_ = nullptr;
    Part* folder_ = nullptr;
    Part* close_ = nullptr;
    QPointer<QWidget> view_;
};

}  // namespace korvix
