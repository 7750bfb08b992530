/*
 * Runs the Qt side of the program. Program owns the scheduler, jobs, launcher, updater and store
 * writer; start() builds the ports that launch_app takes, and Program then serves as launch_app's
 * window system and launch host. Main windows live in windows_ by id, and replaced or closed ones
 * are parked in closed_windows_ until destruction. dispatch sends window actions to their window
 * and app actions to handlers installed once the state exists. The quit hook runs once, on
 * aboutToQuit.
 */
#include "ui/app_program.h"

#include <QApplication>
#include <QDesktopServices>
#include <QScreen>
#include <QUrl>

#include "state/store_file.h"
#include "ui/kit/assets.h"
#include "ui/kit/theme_global.h"
#include "ui/kit/window_bounds.h"
#include "ui/quit_signals.h"
#include "ui/root.h"

namespace korvix {
namespace {

Rect to_rect(const QRect& r) {
    return Rect{static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
                static_cast<double>(r.height())};
}

}  // namespace

Program::Program(ProgramOptions options)
    : options_(std::move(options)),
      theme_(options_.system_is_light),
      launcher_(options_.start_terminal),
      updater_(scheduler_, jobs_,
               updater::system_updater_hooks(
                   options_.updater,
                   [this] {
                       // The download page opens through the injected open_url when one is given,
                       // otherwise through the desktop's URL handler.
                       const std::string url(updater::kDownloadPageUrl);
                       if (options_.open_url)
                           options_.open_url(url);
                       else
                           QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
                   },
                   [this] { quit(); })) {
    // errors_ falls back to the stderr sink, so it is never null after construction.
    errors_ = options_.errors ? options_.errors : &stderr_sink_;
    if (options_.data_dir)
        store_writer_ = std::make_unique<FolderStoreWriter>(*options_.data_dir);
    else
        store_writer_ = std::make_unique<DataDirStoreWriter>();
}

Program::~Program() {
    // Views first: they observe the state and the resource feed.
    popouts_.reset();
    // Each window is deleted through a QPointer, which reads null once the window is gone, so a
    // window already destroyed is skipped.
    for (auto& [id, w] : windows_) delete w.data();
    windows_.clear();
    for (QPointer<MainWindow>& w : closed_windows_) delete w.data();
    closed_windows_.clear();
    // The updater lets go of the state and the jobs are waited for before the state itself is
    // destroyed, last of all.
    updater_.bind(nullptr);
    jobs_.wait_for_jobs();
    state_.reset();
}

void Program::start() {
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The close hook decides when the last main window ends the program; pop-outs never do.
        gui->setQuitOnLastWindowClosed(false);
        // The desktop session is ending: the normal quit, so everything is recorded and saved.
        connect(gui, &QGuiApplication::commitDataRequest, this, [this] { quit_from_outside(); });
    }
    install_press_capture(QCoreApplication::instance());
    install_app_style();
    if (options_.handle_signals) signals_ = new QuitSignals([this] { quit_from_outside(); }, this);

    // A data directory from the options replaces the default store location, matching the writer
    // the constructor chose.
    LoadedStore loaded = options_.data_dir ? load_store_in(*options_.data_dir) : load_store();
    AppPorts ports;
    ports.scheduler = &scheduler_;
    ports.jobs = &jobs_;
    ports.launcher = &launcher_;
    ports.store_writer = store_writer_.get();
    ports.files = &files_;
    ports.errors = errors_;
    ports.theme = &theme_;
    // Missing stats and clock factories get their defaults here, so the feed factory and the
    // pop-out services both see them set.
    if (!options_.make_stats) options_.make_stats = [] { return platform::make_system_stats(); };
    if (!options_.clock) options_.clock = steady_clock_ns();
    ports.make_resource_feed = [this](uint32_t interval_ms) {
        return std::make_shared<SamplingFeed>(
            interval_ms, std::make_unique<ResourceSampler>(options_.make_stats(), options_.clock), scheduler_, jobs_);
    };
    ports.updater = &updater_;
    // starting_ stays true for the whole of launch_app, so the windows it opens do not take
    // activation (see open_main_window).
    starting_ = true;
    state_ = launch_app(std::move(loaded), ports, *this, *this);
    starting_ = false;
    updater_.bind(state_.get());
}

MainWindow* Program::window(const std::string& window_id) const {
    auto it = windows_.find(window_id);
    return it == windows_.end() ? nullptr : it->second.data();
}

void Program::dispatch(Action action, const std::string& window_id) {
    // Until install_action_handlers records the state, every action is dropped.
    if (!live_state_) return;
    if (is_window_action(action)) {
        // Only a main window handles these; from anywhere else they do nothing.
        if (MainWindow* w = window(window_id)) w->root()->handle_action(action);
        return;
    }
    // An action with no handler does nothing.
    if (auto it = app_handlers_.find(action); it != app_handlers_.end()) it->second();
}

void Program::quit_from_outside() {
    // Before the state is live there is nothing to record, so the event loop is simply asked to
    // quit.
    if (live_state_)
        on_quit(*live_state_, *this);
    else
        quit();
}

void Program::run_quit_hook() {
    // The flag keeps the hook to a single run, however many aboutToQuit connections fire.
    if (quit_hook_ran_ || !quit_hook_) return;
    quit_hook_ran_ = true;
    // An end that skipped the windows' close round (QCoreApplication::exit) still applies what a
    // focused field holds before the last save.
    for (auto& [id, w] : windows_)
        if (w) w->root()->leave_focused_field();
    quit_hook_();
}

WindowServices Program::window_services() {
    WindowServices services;
    services.desktop = options_.desktop;
    // The path follows the same data-directory choice as start().
    services.store_file = (options_.data_dir ? *options_.data_dir : data_dir()) / kStoreFileName;
    services.move_to_new_window = [this](const std::string& workspace_id) {
        if (live_state_) move_workspace_to_new_window(*live_state_, *this, *errors_, workspace_id);
    };
    services.open_popout = [this](MonitorKind kind) { open_popout(kind); };
    return services;
}

// ---- WindowSystem ----

std::vector<Rect> Program::displays() const {
    std::vector<Rect> out;
    for (QScreen* s : QGuiApplication::screens()) out.push_back(to_rect(s->geometry()));
    return out;
}

std::optional<Rect> Program::primary_display() const {
    if (QScreen* s = QGuiApplication::primaryScreen()) return to_rect(s->geometry());
    return std::nullopt;
}

bool Program::open_main_window(const std::string& window_id, const OpeningBounds& bounds) {
    if (!live_state_) return false;
    auto* w = new MainWindow(
        *live_state_, window_id, [this](Action a, const std::string& id) { dispatch(a, id); }, bindings_installed_,
        menu_bar_installed_, [this](const std::string& id) { on_close(id); }, window_services());
    if (bindings_) bindings_->attach_to(w);
    show_at_bounds(*w, bounds);
    // A widget left without a native window handle after showing is deleted, and the opening
    // reports failure.
    if (!w->windowHandle()) {
        delete w;
        return false;
    }
    w->raise();
    // At start-up the first window alone takes the keyboard, once all are open (activate()). X
    // grants an activation asked for before the window is mapped as it maps, so the last window
    // opened would take the keys otherwise.
    if (!starting_) w->activateWindow();
    // A window already under this id moves to closed_windows_ and is deleted only in the
    // destructor.
    if (MainWindow* old = window(window_id)) closed_windows_.push_back(old);
    windows_[window_id] = w;
    // opened_ keeps every id in opening order, including closed ones; activate() skips ids no
    // longer in windows_.
    opened_.push_back(window_id);
    return true;
}

void Program::quit() {
    if (options_.request_quit) {
        options_.request_quit();
        return;
    }
    // Queued: a quit asked for before the event loop runs would otherwise be lost.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void Program::activate() {
    // The first window in opening order that is still open is raised and given the keyboard.
    for (const std::string& id : opened_) {
        if (MainWindow* w = window(id)) {
            w->raise();
            w->activateWindow();
            return;
        }
    }
}

// ---- LaunchHost ----

Result<void> Program::register_bundled_fonts() {
    if (options_.register_fonts) return options_.register_fonts();
    return ::korvix::register_bundled_fonts();
}

void Program::install_key_bindings() {
    bindings_installed_ = true;
    bindings_ = std::make_unique<AppBindings>(
        this, [this](Action a, const std::string& id) { dispatch(a, id); }, [this] { return active_main_window(); });
}

std::string Program::active_main_window() const {
    QWidget* w = QApplication::activePopupWidget();
    if (!w) w = QApplication::activeWindow();
    // A menu or other pop-up belongs to the window it was opened from.
    for (; w; w = w->parentWidget()) {
        // Each step goes to the top-level window and then to its parent, so a pop-up's chain of
        // owners is followed until a main window matches.
        w = w->window();
        for (const auto& [id, main] : windows_)
            if (main && main.data() == w) return id;
    }
    return {};
}

void Program::install_action_handlers(AppState& state) {
    live_state_ = &state;
    AppState* s = &state;
    PopoutWindows::Services services;
    services.scheduler = &scheduler_;
    services.jobs = &jobs_;
    services.make_stats = options_.make_stats;
    services.clock = options_.clock;
    services.dispatch = [this](Action a, const std::string& id) { dispatch(a, id); };
    services.with_bindings = [this] { return bindings_installed_; };
    services.displays = [this] { return displays(); };
    services.primary_display = [this] { return primary_display(); };
    popouts_ = std::make_unique<PopoutWindows>(state, std::move(services));
    // These handlers call on_quit and on_new_window with the state recorded here.
    app_handlers_[Action::Quit] = [this, s] { on_quit(*s, *this); };
    app_handlers_[Action::NewWindow] = [this, s] { on_new_window(*s, *this, *errors_); };
    // Each action that popout_kind maps to a monitor kind opens that pop-out; the loop covers the
    // action values 0 to kActionCount - 1.
    for (int i = 0; i < kActionCount; ++i) {
        const auto action = static_cast<Action>(i);
        const auto kind = popout_kind(action);
        if (!kind) continue;
        app_handlers_[action] = [this, k = *kind] { open_popout(k); };
    }
}

void Program::open_popout(MonitorKind kind) {
    if (!live_state_) return;
    // An injected open_popout takes the place of PopoutWindows; without either, nothing opens.
    if (options_.open_popout)
        options_.open_popout(*live_state_, kind);
    else if (popouts_)
        popouts_->open_monitor_window(kind);
}

void Program::install_menu_bar() { menu_bar_installed_ = true; }

void Program::register_quit_hook(std::function<void()> hook) {
    quit_hook_ = std::move(hook);
    // Each call adds another aboutToQuit connection; the flag in run_quit_hook keeps the hook to a
    // single run.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { run_quit_hook(); });
}

void Program::on_close(const std::string& window_id) {
    if (auto it = windows_.find(window_id); it != windows_.end()) {
        // The closed window is parked here, not deleted. The close decision then goes to
        // on_main_window_should_close, even for an id that is not in windows_.
        closed_windows_.push_back(it->second);
        windows_.erase(it);
    }
    on_main_window_should_close(live_state_, *this, window_id);
}

}  // namespace korvix
