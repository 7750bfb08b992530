#pragma once
// Starting a pane's terminal for the application state: the shell in a console and the
// TerminalView that shows it. The session returned is the view's only owner.
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "platform/pty.h"
#include "state/app_state.h"
#include "state/ports.h"
#include "ui/qt_ports.h"

namespace korvix {

class TerminalView;
struct ViewChrome;

class ViewTerminalSession final : public TerminalSession {
public:
    ViewTerminalSession(std::unique_ptr<platform::ChildProcess> child, TerminalView* view);
    // Hides the view and deletes it once control is back in the event loop.
    ~ViewTerminalSession() override;

    void kill() override;
    std::optional<std::string> reported_cwd() const override;
    std::optional<uint32_t> process_id() const override;
    std::string title() const override;
    void apply_config(const TerminalSettings& settings, const Theme& theme) override;

    TerminalView* view() const;

private:
    std::unique_ptr<platform::ChildProcess> child_;
    QPointer<TerminalView> view_;
};

// What the program lends every terminal view: its cards' shadow under the context menu.
ViewChrome terminal_view_chrome();

// The view's shell ended: `on_exit` runs from the event loop, never inside a state operation or
// the paint that noticed the end.
void report_exit_later(TerminalView* view, std::function<void()> on_exit);

// What the program's launcher runs: starts the shell and builds its view. The exit callback is
// posted to the event loop, so it never runs inside a state operation or a paint.
FunctionTerminalLauncher::StartFn terminal_starter();

// The view of a pane's running terminal, when it has one.
TerminalView* terminal_view_of(const AppState& state, const std::string& pane_id);

}  // namespace korvix
