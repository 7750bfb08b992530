#pragma once
// The program around the application state: the Qt ports, the main windows, the commands, the
// menus and every way of quitting. main() makes one and starts it; tests make several.
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_stats.h"
#include "resources/sampler.h"
#include "state/launch.h"
#include "state/system_ports.h"
#include "ui/kit/actions.h"
#include "ui/kit/window_services.h"
#include "ui/main_window.h"
#include "ui/monitors/popouts.h"
#include "ui/qt_ports.h"
#include "updater/service.h"

namespace korvix {

class QuitSignals;

struct ProgramOptions {
    // The folder of the store file; the user's data folder when empty.
    std::optional<std::filesystem::path> data_dir;
    // Where the one-line failures go; standard error when null. Not owned.
    ErrorSink* errors = nullptr;
    // The bundled fonts' registration; the real one when empty.
    std::function<Result<void>()> register_fonts;
    // The desktop's appearance, asked for the "system" theme; the real one when empty.
    std::function<bool()> system_is_light;
    // Starts a terminal; every start fails while empty.
    FunctionTerminalLauncher::StartFn start_terminal;
    // Asks the platform to quit; a queued QCoreApplication::quit() when empty.
    std::function<void()> request_quit;
    // Opens or brings back a pop-out; the program's own pop-out windows when empty.
    std::function<void(AppState&, MonitorKind)> open_popout;
    // The machine's statistics, one source per sampler; the running system's when empty.
    std::function<std::unique_ptr<SystemStats>()> make_stats;
    // The samplers' monotonic clock; the steady clock when empty.
    MonotonicClock clock;
    // The file manager, the browser and the folder prompt; the real ones where empty.
    Desktop desktop;
    // The updater's temporary folder, stall limit and own-program path; the system's when empty.
    updater::InstallOptions updater;
    // Opens the download page for a copy that cannot update itself; the desktop's browser when empty.
    std::function<void(const std::string& url)> open_url;
    // SIGTERM, SIGINT and SIGHUP quit the normal way (one program per process).
    bool handle_signals = false;
};

class Program final : public QObject, public WindowSystem, public LaunchHost {
    Q_OBJECT
public:
    explicit Program(ProgramOptions options = {});
    ~Program() override;

    // Loads the store once and runs the start-up routine; the windows are open afterwards.
    void start();

    AppState* state() const { return state_.get(); }
    // Opens the pop-out of a kind or brings back the open one (the pop-out commands and the
    // sidebar's resources panel).
    void open_popout(MonitorKind kind);
    // The resource monitors' windows (present once the state is).
    PopoutWindows* popout_windows() const { return popouts_.get(); }
    // The open main window of an id, if any.
    MainWindow* window(const std::string& window_id) const;
    // Window ids in the order their windows were opened.
    const std::vector<std::string>& opened() const { return opened_; }
    // A command from a window (empty id: no main window).
    void dispatch(Action action, const std::string& window_id);
    // SIGTERM, the session's end and the like: the normal quit path.
    void quit_from_outside();
    // What the application's end runs (once).
    void run_quit_hook();
    bool key_bindings_installed() const { return bindings_installed_; }
    // The main window that is active (or owns the active pop-up); empty for any other window.
    std::string active_main_window() const;
    bool menu_bar_installed() const { return menu_bar_installed_; }

    // ---- WindowSystem ----
    std::vector<Rect> displays() const override;
    std::optional<Rect> primary_display() const override;
    bool open_main_window(const std::string& window_id, const OpeningBounds& bounds) override;
    void quit() override;
    void activate() override;

    // ---- LaunchHost ----
    Result<void> register_bundled_fonts() override;
    void install_key_bindings() override;
    void install_action_handlers(AppState& state) override;
    void install_menu_bar() override;
    void register_quit_hook(std::function<void()> hook) override;

private:
    void on_close(const std::string& window_id);
    WindowServices window_services();

    ProgramOptions options_;
    StderrSink stderr_sink_;
    ErrorSink* errors_ = nullptr;
    QtScheduler scheduler_;
    QtJobRunner jobs_;
    QtThemeInstaller theme_;
    FunctionTerminalLauncher launcher_;
    SystemFileProbe files_;
    std::unique_ptr<StoreWriter> store_writer_;
    updater::UpdaterService updater_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<PopoutWindows> popouts_;

    // Set as soon as the start-up routine hands the state over, before any window opens.
    AppState* live_state_ = nullptr;
    std::map<std::string, QPointer<MainWindow>> windows_;
    // Closed windows wait for their deferred deletion; they must not outlive the state.
    std::vector<QPointer<MainWindow>> closed_windows_;
    std::vector<std::string> opened_;
    std::map<Action, std::function<void()>> app_handlers_;
    std::unique_ptr<AppBindings> bindings_;
    std::function<void()> quit_hook_;
    bool quit_hook_ran_ = false;
    // The start-up routine is opening the stored windows.
    bool starting_ = false;
    bool bindings_installed_ = false;
    bool menu_bar_installed_ = false;
    QuitSignals* signals_ = nullptr;
};

}  // namespace korvix
