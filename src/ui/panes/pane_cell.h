#pragma once
// One terminal's cell in the split view: the colour strip, the header with the terminal's colour,
// name and note, its folder and close buttons, and the terminal view, which the cell only borrows.
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "ui/panes/panes_parts.h"
#include "viewmodel/panes_view.h"

namespace korvix {

class AppState;

// The stages of a header drag, as the cell reports them to whoever carries the drag.
enum class HeaderDragStage { Start, Move, Drop, Cancel };
using HeaderDragHook = std::function<void(HeaderDragStage stage, const std::string& pane_id, QPoint global)>;

// The header bar of a cell: a drag source, and the press target of its title.
class PaneHeaderBar final : public Part {
    Q_OBJECT
public:
    explicit PaneHeaderBar(QWidget* parent = nullptr);
    void set_drag_hook(std::string pane_id, HeaderDragHook hook);
    // Presses on these children may start a drag too.
    void watch(QWidget* child);
    bool dragging() const { return dragging_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void press(QPoint global);
    // True when the move belongs to a drag (it is then not the child's business).
    bool move(QPoint global, Qt::MouseButtons buttons);
    bool release(QPoint global);

    std::string pane_id_;
    HeaderDragHook hook_;
    bool armed_ = false;
    bool dragging_ = false;
    QPoint press_global_;
};

class PaneCell final : public QWidget {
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
    void set_drag_hook(HeaderDragHook hook);
    // While a dragged header is over the cell its border turns accent.
    void set_drop_highlight(bool on);
    bool drop_highlight() const { return drop_highlight_; }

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
