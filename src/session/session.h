#pragma once
// Starting one terminal: the console, the shell with its prompt hook and environment, and what
// the terminal view is then built from.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "model/settings.h"
#include "platform/pty.h"
#include "session/terminal_config.h"
#include "util/result.h"

namespace korvix::session {

// The console master with the lock that the resize hook takes; it lives as long as the view
// that holds the hook, and closing it hangs up the console.
struct SharedMaster {
    std::mutex mutex;
    std::unique_ptr<platform::PtyMaster> master;
};

// Everything a started shell hands to its terminal view and to the application state.
struct ShellStart {
    TerminalConfig config;
    std::string program;  // the shell as started
    std::unique_ptr<platform::ChildProcess> child;
    std::unique_ptr<platform::PtyReader> reader;
    std::unique_ptr<platform::PtyWriter> writer;
    std::shared_ptr<SharedMaster> master;
    // Keeps the console's size equal to the painted grid; errors are dropped.
    std::function<void(uint64_t columns, uint64_t rows)> resize;
};

// Builds the view from the parts it takes (reader, writer, resize hook); a failure ends the
// start and stops the shell.
using ViewBuilder = std::function<Result<void>(ShellStart&)>;

// Opens an 80 x 24 console, starts the shell of the settings in `start_folder` and, when given,
// builds the view. What the view builder did not take stays in the result (at least the child,
// through which the shell is killed).
Result<ShellStart> start_terminal_session(const TerminalSettings& settings, const TerminalPalette& palette,
                                          const std::string& start_folder, const ViewBuilder& build_view = {});

// The start command for a shell setting as this program would run it (shell choice, hook,
// environment), without starting anything.
platform::CommandSpec shell_start_command(const TerminalSettings& settings, const std::string& start_folder);

}  // namespace korvix::session
