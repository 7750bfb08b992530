#pragma once
// Dragging a terminal's title inside a window, without QDrag and without a nested event loop.
//
// The widget that was pressed keeps Qt's implicit mouse grab, so it receives every move and the
// release; it forwards them to its window's DragController (most simply through a DragGesture).
// The controller moves a ghost that follows the pointer, finds the DropTarget under the pointer,
// tells it whether the drag is over it, and hands it the payload on release. Escape cancels.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "util/color.h"

class QMouseEvent;
class QWidget;

namespace korvix {

class DragGhost;
class OverlayHost;

// The payload of a dragged terminal title: the pane, and the label and colour of its ghost.
struct PaneDrag {
    std::string pane_id;
    QString label;
    Hsla color;
};

// A widget that takes drops also derives from this. The controller looks for the innermost one
// under the pointer (from the widget under the pointer up to the window).
class DropTarget {
public:
    virtual ~DropTarget() = default;
    virtual bool accepts_drag(const PaneDrag& drag) const = 0;
    // While an accepted drag is over it (its highlight).
    virtual void set_drag_over(bool over) = 0;
    virtual void drop(const PaneDrag& drag) = 0;
};

class DragController final : public QObject {
    Q_OBJECT
public:
    explicit DragController(OverlayHost& overlay);
    ~DragController() override;

    // The controller of the window that holds the widget, if any.
    static DragController* of(const QWidget* widget);

    // Starts a drag from `source` (the widget holding the grab) at a global pointer position. A
    // drag already running is cancelled first.
    void begin(QWidget* source, PaneDrag payload, QPoint global_pos);
    void move(QPoint global_pos);
    // Drops on the accepting target under the pointer, if any; true when it dropped. Ends the drag.
    bool finish(QPoint global_pos);
    // Ends the drag without dropping.
    void cancel();

    bool active() const { return payload_.has_value(); }
    const std::optional<PaneDrag>& payload() const { return payload_; }
    // The accepting target under the pointer now, if any.
    DropTarget* target() const;
    DragGhost* ghost() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DropTarget* target_at(QPoint global_pos, QWidget** widget) const;
    void set_target(QWidget* widget, DropTarget* target);
    void end();

    OverlayHost& overlay_;
    std::optional<PaneDrag> payload_;
    QPointer<QWidget> source_;
    QPointer<QWidget> target_widget_;
    DropTarget* target_ = nullptr;
    QPointer<DragGhost> ghost_;
};

// Turns a widget's own press, moves and release into a drag once the pointer has travelled the
// platform's start distance with the left button held. The widget calls these from its mouse
// handlers; a release that ended a drag is not a click.
class DragGesture {
public:
    explicit DragGesture(std::function<std::optional<PaneDrag>()> payload) : payload_(std::move(payload)) {}
    void press(QWidget* source, const QMouseEvent& event);
    // True while a drag runs.
    bool move(QWidget* source, const QMouseEvent& event);
    // True when this release ended a drag (dropped or not).
    bool release(QWidget* source, const QMouseEvent& event);
    bool dragging() const { return dragging_; }

private:
    std::function<std::optional<PaneDrag>()> payload_;
    std::optional<QPoint> pressed_at_;
    bool dragging_ = false;
};

}  // namespace korvix
