/*
 * Gives each command a name, a menu label and, for seven of them, a key binding, and builds the
 * QActions that carry them. Names and labels come from a table read by the enum's value. Binding
 * texts such as "ctrl-shift-t" are turned into Qt key sequences when needed. WindowActions makes
 * one action per command for each main window; these show the binding as text only. AppBindings
 * makes one application-wide shortcut action per binding. Both kinds send the command to the same
 * ActionDispatch callback, the window's fixed id in one case and the active main window's id,
 * asked at trigger time, in the other.
 */
#include "ui/kit/actions.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace korvix {
namespace {

struct ActionInfo {
    std::string_view name;
    const char* label;  // UTF-8
};

// The entries must stay in the order of the Action enum, since info() and action_from_name use the
// position in this table as the enum's value.
constexpr std::array<ActionInfo, kActionCount> kActions = {{
    {"korvix::NewTerminal", "New Terminal"},
    {"korvix::CloseTerminal", "Close Terminal"},
    {"korvix::NewWorkspace", "New Workspace"},
    {"korvix::NewWindow", "New Window"},
    {"korvix::OpenSettings", "Settings\u2026"},
    {"korvix::Quit", "Quit korvix"},
    {"korvix::ToggleSidebar", "Toggle Sidebar"},
    {"korvix::PopOutSummary", "Pop Out Resources Summary"},
    {"korvix::PopOutCpu", "Pop Out CPU"},
    {"korvix::PopOutCpuRam", "Pop Out CPU and RAM"},
    {"korvix::PopOutRam", "Pop Out RAM"},
    {"korvix::PopOutDisk", "Pop Out Disk I/O"},
    {"korvix::PopOutNet", "Pop Out Network I/O"},
    {"korvix::PopOutProcesses", "Processes"},
}};

constexpr std::array<KeyBinding, 7> kBindings = {{
    {"ctrl-shift-t", Action::NewTerminal},
    {"ctrl-shift-w", Action::CloseTerminal},
    {"ctrl-shift-n", Action::NewWorkspace},
    {"ctrl-alt-n", Action::NewWindow},
    {"ctrl-shift-b", Action::ToggleSidebar},
    {"ctrl-shift-,", Action::OpenSettings},
    {"ctrl-shift-q", Action::Quit},
}};

// at() throws std::out_of_range for a value past the table instead of reading beyond it.
const ActionInfo& info(Action action) { return kActions.at(static_cast<size_t>(action)); }

// A key pressed while a menu is open closes it, as a click elsewhere would, so that the result is
// not left under the menu.
void close_popups() {
    // Closes the topmost pop-up until none is left; if closing leaves the same pop-up active, the
    // loop stops rather than spinning forever.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup) break;
    }
}

}  // namespace

std::string_view action_name(Action action) { return info(action).name; }

// A linear, case-sensitive search; the entry's index becomes the Action, so "korvix::Quit" gives
// Action::Quit and an unknown name gives nothing.
std::optional<Action> action_from_name(std::string_view name) {
    for (size_t i = 0; i < kActions.size(); ++i)
        if (kActions[i].name == name) return static_cast<Action>(i);
    return std::nullopt;
}

QString action_label(Action action) { return QString::fromUtf8(info(action).label); }

std::optional<MonitorKind> popout_kind(Action action) {
    switch (action) {
        case Action::PopOutSummary: return MonitorKind::Summary;
        case Action::PopOutCpu: return MonitorKind::Cpu;
        case Action::PopOutCpuRam: return MonitorKind::CpuRam;
        case Action::PopOutRam: return MonitorKind::Ram;
        case Action::PopOutDisk: return MonitorKind::Disk;
        case Action::PopOutNet: return MonitorKind::Net;
        case Action::PopOutProcesses: return MonitorKind::Processes;
        default: return std::nullopt;
    }
}

bool is_window_action(Action action) {
    switch (action) {
        case Action::NewTerminal:
        case Action::CloseTerminal:
        case Action::NewWorkspace:
        case Action::OpenSettings:
        case Action::ToggleSidebar: return true;
        default: return false;
    }
}

// Trace for "ctrl-shift-,": the dash at 4 gives "Ctrl+", the rest "shift-," gives "Shift+", the
// rest "," has no dash, so the result is "Ctrl+Shift+,". A lone dash at the end is kept as the
// key. An unknown modifier or a key longer than one character gives an empty sequence. A letter is
// upper-cased, so "t" becomes "T".
QKeySequence key_sequence(std::string_view keys) {
    // Modifiers joined by "-", then the key; the key itself is never "-" here.
    QString portable;
    std::string_view rest = keys;
    for (;;) {
        const size_t dash = rest.find('-');
        if (dash == std::string_view::npos || dash + 1 == rest.size()) break;
        const std::string_view mod = rest.substr(0, dash);
        if (mod == "ctrl")
            portable += "Ctrl+";
        else if (mod == "shift")
            portable += "Shift+";
        else if (mod == "alt")
            portable += "Alt+";
        else
            return {};
        rest.remove_prefix(dash + 1);
    }
    if (rest.size() != 1) return {};
    portable += QChar(rest[0]).toUpper();
    return QKeySequence::fromString(portable, QKeySequence::PortableText);
}

// The first matching binding wins; the sequence is rebuilt on every call.
std::optional<QKeySequence> binding_of(Action action) {
    for (const KeyBinding& b : kBindings)
        if (b.action == action) return key_sequence(b.keys);
    return std::nullopt;
}

// Only Ctrl, Shift, Alt and Meta are compared, so a keypad flag does not stop a match, while an
// extra Meta does. Each of the seven bindings is parsed again for every event.
bool is_key_binding(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods =
        event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    int key = event.key();
    // With Shift held a US layout reports the shifted symbol of the comma key.
    if (key == Qt::Key_Less && (mods & Qt::ShiftModifier)) key = Qt::Key_Comma;
    const QKeyCombination pressed(mods, static_cast<Qt::Key>(key));
    for (const KeyBinding& b : kBindings) {
        const QKeySequence seq = key_sequence(b.keys);
        if (seq.count() == 1 && seq[0] == pressed) return true;
    }
    return false;
}

// Parenting each QAction to the window makes the window their owner. The lambda copies the id, so
// a menu item always reports the window it was built for. NoRole keeps Qt from moving items such
// as Settings or Quit into the platform's application menu.
WindowActions::WindowActions(QWidget* window, std::string window_id, ActionDispatch dispatch, bool with_bindings) {
    for (int i = 0; i < kActionCount; ++i) {
        const auto action = static_cast<Action>(i);
        auto* qa = new QAction(action_label(action), window);
        qa->setObjectName(
            QString::fromUtf8(action_name(action).data(), static_cast<qsizetype>(action_name(action).size())));
        qa->setMenuRole(QAction::NoRole);
        if (with_bindings) {
            if (auto seq = binding_of(action)) {
                // The key is shown in the menu's key column (QMenu puts the text after a tab there)
                // and is no shortcut of this action: the key belongs to the application-wide action
                // of the binding alone. A second action with the same key makes it ambiguous
                // wherever Qt counts both as active (the menu bar's, while it has the focus), and
                // then neither fires.
                qa->setText(action_label(action) + QLatin1Char('\t') + seq->toString(QKeySequence::NativeText));
            }
        }
        QObject::connect(qa, &QAction::triggered, window,
                         [dispatch, window_id, action] { dispatch(action, window_id); });
        actions_[static_cast<size_t>(i)] = qa;
    }
}

// The "binding:" prefix keeps these object names apart from the window actions of the same
// command. When active_window is empty, an empty id is sent.
AppBindings::AppBindings(QObject* owner, ActionDispatch dispatch, std::function<std::string()> active_window) {
    for (const KeyBinding& b : kBindings) {
        auto* qa = new QAction(action_label(b.action), owner);
        qa->setObjectName(
            QString::fromUtf8("binding:") +
            QString::fromUtf8(action_name(b.action).data(), static_cast<qsizetype>(action_name(b.action).size())));
        qa->setMenuRole(QAction::NoRole);
        qa->setShortcut(key_sequence(b.keys));
        qa->setShortcutContext(Qt::ApplicationShortcut);
        QObject::connect(qa, &QAction::triggered, owner, [dispatch, active_window, action = b.action] {
            close_popups();
            dispatch(action, active_window ? active_window() : std::string());
        });
        actions_.emplace_back(b.action, qa);
    }
}

// The same QAction may be added to many windows; the shortcut stays live while any of them is
// visible.
void AppBindings::attach_to(QWidget* window) const {
    for (const auto& [action, qa] : actions_) window->addAction(qa);
}

// Returns null for the seven commands without a binding.
QAction* AppBindings::get(Action action) const {
    for (const auto& [a, qa] : actions_)
        if (a == action) return qa;
    return nullptr;
}

}  // namespace korvix
