#include "ui/main_window.h"

#include <QCloseEvent>
#include <QMenuBar>

#include "ui/menus.h"

namespace korvix {

MainWindow::MainWindow(AppState& state, std::string window_id, ActionDispatch dispatch, bool with_bindings,
                       bool with_menu_bar, CloseHook close_hook, WindowServices services)
    : window_id_(std::move(window_id)), close_hook_(std::move(close_hook)) {
    setObjectName(QString::fromStdString("main-window:" + window_id_));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("korvix");
    actions_ = std::make_unique<WindowActions>(this, window_id_, std::move(dispatch), with_bindings);
    // Every window carries its own bar, also where a desktop offers a global one.
    if (with_menu_bar) {
        menuBar()->setNativeMenuBar(false);
        build_menu_bar(*menuBar(), *actions_);
    }
    root_ = new Root(state, window_id_, std::move(services), this);
    setCentralWidget(root_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The hook decides what happens to the workspaces; the window always closes. A second close
    // event (the application's quit round after the user closed it) is not a second close.
    if (!closed_) {
        closed_ = true;
        // A half-typed name or setting still counts, as does a resize just before closing (or
        // quitting).
        root_->leave_focused_field();
        root_->flush_bounds();
        if (close_hook_) close_hook_(window_id_);
    }
    event->accept();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    root_->on_bounds_changed();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    root_->on_bounds_changed();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) root_->on_bounds_changed();
    if (event->type() == QEvent::ActivationChange) root_->on_window_activated();
}

}  // namespace korvix
