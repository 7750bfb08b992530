/*
 * OverlayHost is a QObject child of a window's root widget. It owns that window's dismiss layer
 * and drag controller and keeps floating widgets placed next to their anchors. It filters events
 * on the host and on every widget from each anchor up to the host, so any move, resize, show or
 * hide runs placement again. restack raises the layer, the floating widgets, the tip widgets and
 * the ghost in that order, which leaves the ghost on top. DismissLayer swallows mouse presses but
 * hands wheel events to the widget beneath it.
 */
#include "ui/kit/overlay.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "ui/kit/drag.h"
#include "ui/kit/parts.h"

namespace korvix {

// ---- DismissLayer ----

DismissLayer::DismissLayer(QWidget* host) : QWidget(host) {
    setObjectName(QStringLiteral("dismiss-layer"));
    setFocusPolicy(Qt::NoFocus);
    // The layer starts hidden; show_dismiss_layer sizes it to the host and shows it.
    hide();
}

void DismissLayer::mousePressEvent(QMouseEvent* event) {
    // Every press stops here; only the left button closes what is open.
    event->accept();
    if (event->button() != Qt::LeftButton || !on_press_) return;
    auto fn = on_press_;  // the handler may hide this layer
    fn();
}

// A double click counts as a press, so a quick second click outside also closes what is open.
void DismissLayer::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }
void DismissLayer::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void DismissLayer::wheelEvent(QWheelEvent* event) {
    QWidget* host = parentWidget();
    if (!host) return;
    const QPoint at = mapTo(host, event->position().toPoint());
    // The layer is transparent to the mouse only for this lookup, so childAt finds the widget
    // beneath instead of the layer.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QWidget* below = host->childAt(at);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (!below) return;
    // The copy takes the position mapped into the target's coordinates; the deltas, buttons,
    // modifiers and phase pass through unchanged.
    QWheelEvent copy(below->mapFrom(host, QPointF(at)), event->globalPosition(), event->pixelDelta(),
                     event->angleDelta(), event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                     event->source());
    QCoreApplication::sendEvent(below, &copy);
    event->accept();
}

// ---- OverlayHost ----

OverlayHost::OverlayHost(QWidget* host) : QObject(host), host_(host) {
    setObjectName(QStringLiteral("overlay"));
    host_->setProperty("korvixOverlayHost", true);
    layer_ = new DismissLayer(host_);
    drag_ = new DragController(*this);
    // Filtering the host makes its own resizes and moves reposition anchored widgets and keep the
    // layer's size.
    host_->installEventFilter(this);
}

OverlayHost::~OverlayHost() {
    // QPointer entries are null once their widget is destroyed, so the filter is removed only from
    // widgets still alive.
    for (Anchored& a : anchored_)
        for (auto& w : a.watched)
            if (w) w->removeEventFilter(this);
}

OverlayHost* OverlayHost::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* o = w->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) return o;
    return nullptr;
}

void OverlayHost::show_dismiss_layer(bool shown) {
    if (shown) {
        // The geometry is set only when it differs, and restack runs only when the layer was
        // hidden until now.
        if (layer_->geometry() != host_->rect()) layer_->setGeometry(host_->rect());
        if (!layer_->isVisible()) {
            layer_->show();
            restack();
        }
    } else if (layer_->isVisible()) {
        layer_->hide();
    }
}

void OverlayHost::anchor(QWidget* floating, QWidget* anchor, Placement placement) {
    auto it =
        std::find_if(anchored_.begin(), anchored_.end(), [&](const Anchored& a) { return a.floating == floating; });
    if (it == anchored_.end()) {
        // A new entry starts with a null anchor, so same_anchor is false below unless the anchor
        // passed is also null, and the anchor's chain is watched.
        anchored_.push_back({floating, nullptr, nullptr, {}});
        it = anchored_.end() - 1;
    }
    const bool same_anchor = it->anchor == anchor;
    it->placement = std::move(placement);
    // Filters are reinstalled only when the anchor changes; a new placement for the same anchor
    // keeps them.
    if (!same_anchor) {
        for (auto& w : it->watched)
            if (w) w->removeEventFilter(this);
        it->watched.clear();
        it->anchor = anchor;
        watch(*it);
    }
    place(*it);
    restack();
}

void OverlayHost::release(QWidget* floating) {
    auto it =
        std::find_if(anchored_.begin(), anchored_.end(), [&](const Anchored& a) { return a.floating == floating; });
    if (it == anchored_.end()) return;
    for (auto& w : it->watched)
        if (w) w->removeEventFilter(this);
    anchored_.erase(it);
}

void OverlayHost::watch(Anchored& a) {
    // The walk stops before host_, which the constructor already filters.
    for (QWidget* w = a.anchor; w && w != host_; w = w->parentWidget()) {
        w->installEventFilter(this);
        a.watched.emplace_back(w);
    }
}

void OverlayHost::place(Anchored& a) {
    if (!a.floating) return;
    // While the anchor is gone or hidden, or there is no placement function, the floating widget
    // stays hidden until a later placement shows it.
    if (!a.anchor || !a.anchor->isVisibleTo(host_) || !a.placement) {
        a.floating->hide();
        return;
    }
    // mapTo gives the anchor's corner in host coordinates: an anchor at 10,20 inside a panel at
    // 100,50 gives 110,70.
    const QRect anchor_rect(a.anchor->mapTo(host_, QPoint(0, 0)), a.anchor->size());
    const QPoint at = a.placement(anchor_rect, a.floating->size());
    // The widget is moved and shown only when needed, which avoids extra move and show events.
    if (a.floating->pos() != at) a.floating->move(at);
    if (!a.floating->isVisible()) a.floating->show();
}

void OverlayHost::reposition() {
    // placing_ stops a nested call while placement is under way.
    if (placing_) return;
    placing_ = true;
    // Entries whose floating widget was destroyed are dropped before placing.
    anchored_.erase(std::remove_if(anchored_.begin(), anchored_.end(), [](const Anchored& a) { return !a.floating; }),
                    anchored_.end());
    for (Anchored& a : anchored_) place(a);
    placing_ = false;
}

void OverlayHost::restack() {
    if (layer_->isVisible()) layer_->raise();
    for (Anchored& a : anchored_)
        if (a.floating && a.floating->isVisible()) a.floating->raise();
    for (QObject* child : host_->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Tooltip bubbles are found by the object name "tip" and raised above the cards.
        if (w && w->objectName() == QLatin1String("tip")) w->raise();
    }
    if (QWidget* ghost = drag_->ghost()) ghost->raise();
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            // The layer follows the host's size only while it is visible; show_dismiss_layer sizes
            // it on showing.
            if (watched == host_ && layer_->isVisible()) layer_->setGeometry(host_->rect());
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide: reposition(); break;
        default: break;
    }
    // Always false, so the watched widgets still receive every event.
    return false;
}

}  // namespace korvix
