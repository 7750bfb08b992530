/*
 * Runs a pane drag inside one OverlayHost. begin shows a ghost label and installs an
 * application-wide filter for Escape. Each move places the ghost beside the pointer and highlights
 * the innermost widget under it that accepts the payload. finish ends the drag and then drops onto
 * that target, while cancel only ends it. DragGesture turns a widget's press, move and release
 * into these calls once the pointer has travelled the start-drag distance with the left button
 * held.
 */
#include "ui/kit/drag.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/kit/overlay.h"
#include "ui/kit/parts.h"

namespace korvix {

// Parented to the overlay, so it is deleted with it.
DragController::DragController(OverlayHost& overlay) : QObject(&overlay), overlay_(overlay) {}

// The event filter is installed only while a drag is active.
DragController::~DragController() {
    if (active()) qApp->removeEventFilter(this);
}

DragController* DragController::of(const QWidget* widget) {
    OverlayHost* overlay = OverlayHost::of(widget);
    return overlay ? overlay->drag() : nullptr;
}

DragGhost* DragController::ghost() const { return ghost_.data(); }

// target_ counts only while target_widget_ is set.
DropTarget* DragController::target() const { return target_widget_ ? target_ : nullptr; }

// A new drag cancels any running one first. The source's destruction cancels the drag;
// UniqueConnection stops a repeated begin from stacking connections.
void DragController::begin(QWidget* source, PaneDrag payload, QPoint global_pos) {
    if (active()) cancel();
    payload_ = std::move(payload);
    source_ = source;
    if (source) connect(source, &QObject::destroyed, this, &DragController::cancel, Qt::UniqueConnection);
    auto* ghost = new DragGhost(payload_->label, payload_->color, overlay_.host());
    ghost->adjustSize();
    ghost_ = ghost;
    ghost->show();
    qApp->installEventFilter(this);
    move(global_pos);
}

void DragController::move(QPoint global_pos) {
    if (!active()) return;
    if (ghost_) {
        // Beside the pointer, so the pointer still shows what it is over.
        const QPoint at = overlay_.host()->mapFromGlobal(global_pos) + QPoint(12, 12);
        if (ghost_->pos() != at) ghost_->move(at);
        ghost_->raise();
    }
    QWidget* widget = nullptr;
    DropTarget* target = target_at(global_pos, &widget);
    set_target(widget, target);
}

bool DragController::finish(QPoint global_pos) {
    if (!active()) return false;
    move(global_pos);
    DropTarget* target = this->target();
    // The target and a copy of the payload are taken before end(), which clears both and removes
    // the highlight before the drop runs.
    PaneDrag payload = *payload_;
    end();
    if (!target) return false;
    target->drop(payload);
    return true;
}

void DragController::cancel() { end(); }

void DragController::end() {
    if (!active()) return;
    set_target(nullptr, nullptr);
    if (ghost_) {
        ghost_->hide();
        ghost_->deleteLater();
    }
    ghost_ = nullptr;
    if (source_) disconnect(source_, &QObject::destroyed, this, &DragController::cancel);
    source_ = nullptr;
    payload_.reset();
    qApp->removeEventFilter(this);
}

DropTarget* DragController::target_at(QPoint global_pos, QWidget** widget) const {
    QWidget* host = overlay_.host();
    // Walks from the deepest child under the pointer up to the host, without the host itself. The
    // first widget that is a DropTarget and accepts the payload wins.
    for (QWidget* w = host->childAt(host->mapFromGlobal(global_pos)); w && w != host; w = w->parentWidget()) {
        if (auto* t = dynamic_cast<DropTarget*>(w); t && t->accepts_drag(*payload_)) {
            *widget = w;
            return t;
        }
    }
    *widget = nullptr;
    return nullptr;
}

void DragController::set_target(QWidget* widget, DropTarget* target) {
    // Skips unchanged states; a null widget with a stale target_ still goes on so the old
    // highlight is cleared.
    if (target_widget_ == widget && (widget || !target_)) return;
    if (DropTarget* old = this->target()) old->set_drag_over(false);
    target_widget_ = widget;
    target_ = widget ? target : nullptr;
    if (target_) target_->set_drag_over(true);
}

bool DragController::eventFilter(QObject*, QEvent* event) {
    // Escape is swallowed only during a drag; every other event passes on.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && active()) {
        cancel();
        return true;
    }
    return false;
}

// ---- DragGesture ----

void DragGesture::press(QWidget*, const QMouseEvent& event) {
    dragging_ = false;
    pressed_at_.reset();
    // Only a left press arms the gesture; any other press disarms it.
    if (event.button() == Qt::LeftButton) pressed_at_ = event.globalPosition().toPoint();
}

bool DragGesture::move(QWidget* source, const QMouseEvent& event) {
    const QPoint at = event.globalPosition().toPoint();
    if (!dragging_) {
        if (!pressed_at_ || !(event.buttons() & Qt::LeftButton)) return false;
        // Example: with a start distance of 10, a press at (0, 0) and a move to (6, 3) gives 9, so
        // no drag starts yet.
        if ((at - *pressed_at_).manhattanLength() < QApplication::startDragDistance()) return false;
        DragController* controller = DragController::of(source);
        std::optional<PaneDrag> payload = payload_ ? payload_() : std::nullopt;
        if (!controller || !payload) {
            // Without a controller or payload the gesture is disarmed, so it is not tried again
            // before the next press.
            pressed_at_.reset();
            return false;
        }
        dragging_ = true;
        controller->begin(source, std::move(*payload), at);
        return true;
    }
    if (DragController* controller = DragController::of(source)) controller->move(at);
    return true;
}

bool DragGesture::release(QWidget* source, const QMouseEvent& event) {
    pressed_at_.reset();
    // True means the release ended a drag, even when nothing took the drop.
    if (!dragging_) return false;
    dragging_ = false;
    if (DragController* controller = DragController::of(source); controller && controller->active())
        controller->finish(event.globalPosition().toPoint());
    return true;
}

}  // namespace korvix
