#pragma once
// The fourteen commands of the program, their key bindings, and the QActions that carry them. The
// keys are application-wide: one action per binding, for every window of the program. The menus of
// each main window have their own actions, so a menu item always knows the window it came from.
#include <QKeySequence>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/monitor_kind.h"

class QAction;
class QKeyEvent;
class QWidget;

namespace korvix {

enum class Action : uint8_t {
    NewTerminal,
    CloseTerminal,
    NewWorkspace,
    NewWindow,
    OpenSettings,
    Quit,
    ToggleSidebar,
    PopOutSummary,
    PopOutCpu,
    PopOutCpuRam,
    PopOutRam,
    PopOutDisk,
    PopOutNet,
    PopOutProcesses,
};
inline constexpr int kActionCount = 14;

// "korvix::NewTerminal" and so on.
std::string_view action_name(Action action);
std::optional<Action> action_from_name(std::string_view name);
// The menu label ("Settings…", "Quit korvix", ...).
QString action_label(Action action);
// The monitor a pop-out command opens; nothing for the other commands.
std::optional<MonitorKind> popout_kind(Action action);
// The five commands a main window handles for itself; the rest belong to the application.
bool is_window_action(Action action);

struct KeyBinding {
    std::string_view keys;  // "ctrl-shift-t"
    Action action;
};
// "ctrl-shift-," as a Qt key sequence ("Ctrl+Shift+,"); empty for a text it cannot read.
QKeySequence key_sequence(std::string_view keys);
// The binding of a command, when it has one.
std::optional<QKeySequence> binding_of(Action action);

// Whether a key event is one of the bindings, in the form Qt delivers it (Ctrl+Shift+comma arrives
// as Ctrl+Shift+Less on US layouts). Views that claim keys through ShortcutOverride leave these
// alone, so the bindings work whatever has the focus.
bool is_key_binding(const QKeyEvent& event);

// Runs a command coming from a window (its id; empty for a window that is not a main window).
using ActionDispatch = std::function<void(Action action, const std::string& window_id)>;

// The window's QAction for each command, parented to the window; menus are built from these.
// with_bindings shows each binding beside its item, in the menu's key column of the item's text
// (after a tab); these actions carry no shortcut, so every key has one action only.
class WindowActions {
public:
    WindowActions(QWidget* window, std::string window_id, ActionDispatch dispatch, bool with_bindings);
    QAction* get(Action action) const { return actions_[static_cast<size_t>(action)]; }

private:
    std::array<QAction*, kActionCount> actions_{};
};

// The seven key bindings as application-wide actions: each fires whatever window of the program
// is active and whatever widget has the focus there (a widget that claims keys through
// ShortcutOverride leaves the bindings alone, see is_key_binding), and closes an open menu first.
// The source passed on is the main window that is active, or an empty id from any other window.
// The actions start working once a visible window carries them (attach_to).
class AppBindings {
public:
    AppBindings(QObject* owner, ActionDispatch dispatch, std::function<std::string()> active_window);
    // Makes a window a carrier: an application-wide shortcut is live while one carrier is visible.
    void attach_to(QWidget* window) const;
    QAction* get(Action action) const;

private:
    std::vector<std::pair<Action, QAction*>> actions_;
};

}  // namespace korvix
