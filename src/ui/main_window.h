#pragma once
// A main window: the native frame, its own menu bar, the window's command actions and its root
// view. Closing it asks the close hook, which never keeps it open.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "state/app_state.h"
#include "ui/kit/actions.h"
#include "ui/root.h"

namespace korvix {

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    using CloseHook = std::function<void(const std::string& window_id)>;

    // with_bindings, with_menu_bar: whether start-up has installed them yet.
    MainWindow(AppState& state, std::string window_id, ActionDispatch dispatch, bool with_bindings, bool with_menu_bar,
               CloseHook close_hook, WindowServices services = {});

    const std::string& window_id() const { return window_id_; }
    Root* root() const { return root_; }
    const WindowActions& actions() const { return *actions_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::string window_id_;
    std::unique_ptr<WindowActions> actions_;
    Root* root_ = nullptr;
    CloseHook close_hook_;
    bool closed_ = false;
};

}  // namespace korvix
