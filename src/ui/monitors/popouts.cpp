/*
 * Opens and tracks the monitor pop-out windows. The state records which handle belongs to each
 * monitor kind, and windows_ maps handles to pointers that read as null once a window has deleted
 * itself on close. Opening a kind either brings its visible window forward or builds a new one
 * with a chart or processes view, placed at remembered or centred bounds. Each PopoutWindow
 * follows the theme through a state observer and records its rectangle once moves and resizes
 * settle.
 */
#include "ui/monitors/popouts.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "resources/charts.h"
#include "ui/kit/palette.h"
#include "ui/kit/theme_global.h"
#include "ui/kit/window_bounds.h"
#include "ui/monitors/monitor_view.h"
#include "ui/monitors/processes_view.h"

namespace korvix {
// Centres the requested size on the primary display, or places it at the origin when there is
// none. For example, a 1920×1080 display at 0,0 and a 400×300 window give 760,390.
Rect default_popout_rect(const std::optional<Rect>& primary, int width, int height) {
    const double w = width, h = height;
    if (!primary) return {0, 0, w, h};
    return {primary->x + primary->width / 2 - w / 2, primary->y + primary->height / 2 - h / 2, w, h};
}

// ---- One window ----

PopoutWindow::PopoutWindow(AppState& state, MonitorKind kind, bool on_top, ActionDispatch dispatch, bool with_bindings)
    : QWidget(nullptr, on_top ? (Qt::Window | Qt::WindowStaysOnTopHint) : Qt::Window), state_(state), kind_(kind) {
    setObjectName(QString::fromUtf8("popout:") + QString::fromUtf8(monitor_kind_name(kind).data()));
    setAttribute(Qt::WA_DeleteOnClose);
    // Pop-outs never keep the program alive, nor end it.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QString::fromUtf8(monitor_window_title(kind).data()));
    const PopoutSize size = monitor_window_size(kind);
    // Only the minimum size is set here; the opening size comes from the bounds given to
    // show_at_bounds.
    setMinimumSize(size.min_width, size.min_height);
    // The key bindings work here too; the window commands of a main window do nothing here.
    actions_ = std::make_unique<WindowActions>(this, std::string(), std::move(dispatch), with_bindings);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each move or resize restarts this one-shot timer, so bounds are recorded once,
    // kBoundsSettleMs after the last change, instead of on every event of a drag.
    settle_.setSingleShot(true);
    settle_.setInterval(kBoundsSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { record_bounds(); });
    apply_theme_palette();
    // A theme change arrives with a change of the state.
    observer_ = state_.observe([this] { apply_theme_palette(); });
}

// Unsubscribes so the state never calls into a deleted window.
PopoutWindow::~PopoutWindow() { state_.unobserve(observer_); }

void PopoutWindow::apply_theme_palette() {
    // Compares with the last theme applied, so state changes that leave the theme alone skip
    // rebuilding the palette.
    if (!theme_installed() || palette_theme_ == current_theme()) return;
    palette_theme_ = current_theme();
    setPalette(themed_palette(current_theme(), palette()));
}

void PopoutWindow::set_view(QWidget* view) {
    view_ = view;
    layout()->addWidget(view);
}

void PopoutWindow::record_bounds() {
    // Stored under true and the kind's name, the same pair open_monitor_window reads back through
    // saved_bounds. Nothing is stored while the window is hidden or minimized or its rectangle is
    // invalid.
    if (const auto b = bounds_to_remember(*this))
        state_.remember_bounds(true, std::string(monitor_kind_name(kind_)), *b);
}

void PopoutWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    settle_.start();
}

void PopoutWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    settle_.start();
}

void PopoutWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) settle_.start();
}

void PopoutWindow::closeEvent(QCloseEvent* event) {
    // A move just before closing (or quitting) still counts.
    if (settle_.isActive()) {
        settle_.stop();
        record_bounds();
    }
    event->accept();
}

// ---- The set of pop-outs ----

PopoutWindows::PopoutWindows(AppState& state, Services services) : state_(state), services_(std::move(services)) {}

PopoutWindows::~PopoutWindows() {
    // Deletes each window still alive; a closed window's pointer is null, and deleting null does
    // nothing.
    for (auto& [handle, w] : windows_) delete w.data();
}

PopoutWindow* PopoutWindows::window(MonitorKind kind) const {
    // The state maps a kind to a handle, and windows_ maps that handle to the window; either
    // lookup failing means no window.
    auto it = state_.popouts().find(kind);
    if (it == state_.popouts().end()) return nullptr;
    auto w = windows_.find(it->second);
    return w == windows_.end() ? nullptr : w->second.data();
}

void PopoutWindows::open_monitor_window(MonitorKind kind) {
    // An open one comes to the front; a closed one's stale handle is passed over.
    if (PopoutWindow* open = window(kind); open && open->isVisible()) {
        if (open->isMinimized()) open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    // Entries of windows that have closed are purged here, each time a new window is opened.
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (it->second.isNull())
            it = windows_.erase(it);
        else
            ++it;
    }

    const PopoutSize size = monitor_window_size(kind);
    const bool on_top = state_.settings().resources.popoutAlwaysOnTop;
    const std::string key(monitor_kind_name(kind));
    // Each service callback is optional: a missing one means no primary display, no displays, no
    // bindings, no stats source, or the steady clock.
    const std::optional<Rect> primary = services_.primary_display ? services_.primary_display() : std::optional<Rect>();
    const Rect fallback = default_popout_rect(primary, size.width, size.height);
    const std::vector<Rect> displays = services_.displays ? services_.displays() : std::vector<Rect>();
    // Hands display_bounds_for_window this kind's remembered rectangle, the centred fallback and
    // the current displays.
    const OpeningBounds bounds = display_bounds_for_window(state_.saved_bounds(true, key), fallback, displays);

    auto* w = new PopoutWindow(state_, kind, on_top, services_.dispatch,
                               services_.with_bindings ? services_.with_bindings() : false);
    if (kind == MonitorKind::Processes) {
        std::unique_ptr<SystemStats> stats = services_.make_stats ? services_.make_stats() : nullptr;
        auto sampler =
            std::make_unique<ResourceSampler>(std::move(stats), services_.clock ? services_.clock : steady_clock_ns());
        // Only the processes view gets its own sampler. It dereferences the scheduler and jobs
        // services, so both must be set for this kind.
        w->set_view(new ProcessesView(state_, std::move(sampler), *services_.scheduler, *services_.jobs, w));
    } else {
        w->set_view(new MonitorView(state_, kind, w));
    }
    show_at_bounds(*w, bounds);
    // A window the platform could not open is dropped without a word.
    if (!w->windowHandle()) {
        // Deleted before a handle is taken, so the state never records a window that did not open.
        delete w;
        return;
    }
    w->raise();
    w->activateWindow();
    // The handle counter only grows, so a stale handle left in the state cannot match a newer
    // window.
    const WindowHandle handle = next_handle_++;
    windows_[handle] = w;
    state_.record_popout(kind, handle);
}

}  // namespace korvix
