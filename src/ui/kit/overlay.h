#pragma once
// The floating layer of one window: the click-outside layer, cards with their shadows, the
// tooltip bubble and the drag ghost, all children of the window's root widget so they sit above
// its content. Z-order from the bottom: content, click-outside layer, card shadows, cards,
// tooltip, drag ghost.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace korvix {

class DragController;

// Covers the whole window while a popover or editor is open and takes every press outside the
// cards, so what lies below (a button that opened the popover) never sees it.
class DismissLayer final : public QWidget {
    Q_OBJECT
public:
    explicit DismissLayer(QWidget* host);
    void set_on_press(std::function<void()> on_press) { on_press_ = std::move(on_press); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The wheel still scrolls what lies below.
    void wheelEvent(QWheelEvent* event) override;

private:
    std::function<void()> on_press_;
};

class OverlayHost final : public QObject {
    Q_OBJECT
public:
    // Where a floating widget goes, given its anchor's rectangle in host coordinates.
    using Placement = std::function<QPoint(const QRect& anchor_in_host, const QSize& floating)>;

    explicit OverlayHost(QWidget* host);
    ~OverlayHost() override;

    // The overlay of the window that holds the widget (searching up from it), if any.
    static OverlayHost* of(const QWidget* widget);

    QWidget* host() const { return host_; }
    DismissLayer* dismiss_layer() const { return layer_; }
    DragController* drag() const { return drag_; }

    void show_dismiss_layer(bool shown);
    // Keeps a floating widget (a child of the host) placed next to its anchor: again whenever the
    // host, the anchor or anything between them moves or resizes (scrolling included). Hidden
    // while the anchor is hidden.
    void anchor(QWidget* floating, QWidget* anchor, Placement placement);
    void release(QWidget* floating);
    // Places every anchored widget again now.
    void reposition();
    // Re-asserts the z-order.
    void restack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Anchored {
        QPointer<QWidget> floating;
        QPointer<QWidget> anchor;
        Placement placement;
        std::vector<QPointer<QWidget>> watched;
    };
    void place(Anchored& a);
    void watch(Anchored& a);

    QWidget* host_;
    DismissLayer* layer_;
    DragController* drag_;
    std::vector<Anchored> anchored_;
    bool placing_ = false;
};

}  // namespace korvix
