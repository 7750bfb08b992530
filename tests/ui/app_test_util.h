#pragma once
// A program started offscreen over a temporary data folder, with terminals that never start a
// shell and a quit that is only recorded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "state/store_file.h"
#include "terminal/view/view.h"
#include "ui/app_program.h"
#include "ui/terminal_launcher.h"

namespace korvix::uitest {

// Runs the event loop until the condition holds; false after the deadline. (QTRY_* report to
// QTestLib, not to GoogleTest.)
template <class F>
bool wait_until(F&& condition, int timeout_ms) {
    return QTest::qWaitFor(std::forward<F>(condition), timeout_ms);
}

class LinesSink final : public ErrorSink {
public:
    void line(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// Shell titles by pane id, shared between the test and its sessions.
struct Shells {
    std::map<std::string, std::string> titles;
    std::vector<std::string> started;
    std::vector<std::string> killed;
};

class TitledSession final : public TerminalSession {
public:
    TitledSession(std::shared_ptr<Shells> shells, std::string pane)
        : shells_(std::move(shells)), pane_(std::move(pane)) {}
    void kill() override { shells_->killed.push_back(pane_); }
    std::optional<std::string> reported_cwd() const override { return std::nullopt; }
    std::optional<uint32_t> process_id() const override { return std::nullopt; }
    std::string title() const override {
        auto it = shells_->titles.find(pane_);
        return it == shells_->titles.end() ? std::string() : it->second;
    }
    void apply_config(const TerminalSettings&, const Theme&) override {}

private:
    std::shared_ptr<Shells> shells_;
    std::string pane_;
};

// A pane with an id of our choosing.
inline Pane pane(std::string id) {
    Pane p;
    p.id = std::move(id);
    return p;
}

inline Workspace workspace(std::string id, std::string name, std::string window, std::vector<Pane> panes = {}) {
    Workspace ws = Workspace::make(std::move(name), std::move(window));
    ws.id = std::move(id);
    ws.panes = std::move(panes);
    if (!ws.panes.empty()) ws.activePaneId = ws.panes.front().id;
    return ws;
}

// A real terminal view with no shell behind it: what it would write goes to `write`.
// With a console reader, the view reads what the reader hands it and ends when it ends.
inline TerminalView* shell_less_view(std::function<void(std::string_view)> write,
                                     std::unique_ptr<platform::PtyReader> console = nullptr) {
    session::TerminalConfig config;
    config.font_family = "DejaVu Sans Mono";
    return new TerminalView(config, std::move(console), std::move(write));
}

inline std::unique_ptr<TerminalSession> view_session(TerminalView* view) {
    return std::make_unique<ViewTerminalSession>(nullptr, view);
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override {
        program.reset();
        // Let closed windows' deferred deletions run before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::filesystem::path data_path() const { return dir.path().toStdString(); }

    void write_store(const StoreData& data) { ASSERT_TRUE(save_store_in(data_path(), data)); }

    // A store that holds these workspaces and defaults for everything else.
    void write_workspaces(std::vector<Workspace> workspaces) {
        StoreData data;
        PersistedWorkspaces pw;
        pw.workspaces = std::move(workspaces);
        data.workspaces = std::move(pw);
        write_store(data);
    }

    StoreData read_store() const {
        auto r = read_store_file(data_path() / kStoreFileName);
        EXPECT_TRUE(r) << (r ? "" : r.error().text());
        return r ? *r : StoreData{};
    }

    // Options with everything recorded; tests adjust them before start().
    ProgramOptions options() {
        ProgramOptions o;
        o.data_dir = data_path();
        o.errors = &errors;
        o.register_fonts = [] { return Result<void>{}; };
        o.system_is_light = [] { return false; };
        o.request_quit = [this] { ++quit_requests; };
        o.open_popout = [this](AppState&, MonitorKind k) { popouts.push_back(k); };
        auto s = shells;
        o.start_terminal = [s](const TerminalSettings&, const Theme&, const std::string&, const std::string& pane,
                               std::function<void()>) -> Result<std::unique_ptr<TerminalSession>> {
            s->started.push_back(pane);
            return std::unique_ptr<TerminalSession>(std::make_unique<TitledSession>(s, pane));
        };
        return o;
    }

    // Starts the program and lets its start-up finish: the stored shells start from the event
    // loop once the windows are open.
    Program& start(ProgramOptions o) {
        program = std::make_unique<Program>(std::move(o));
        program->start();
        QCoreApplication::processEvents();
        EXPECT_TRUE(wait_until([this] { return !program->state() || !program->state()->starting_up(); }, 10000));
        QCoreApplication::processEvents();
        return *program;
    }
    Program& start() { return start(options()); }

    // Starts the program and shows its main window at a desktop size.
    void start_shown(ProgramOptions o) {
        start(std::move(o));
        ASSERT_TRUE(window("main"));
        window("main")->resize(1280, 800);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window("main")));
        settle();
    }

    // Runs the queued refreshes, the deferred deletions and what they queued.
    void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    MainWindow* window(const std::string& id) const { return program->window(id); }
    AppState& state() const { return *program->state(); }

    QTemporaryDir dir;
    LinesSink errors;
    std::shared_ptr<Shells> shells = std::make_shared<Shells>();
    int quit_requests = 0;
    std::vector<MonitorKind> popouts;
    std::unique_ptr<Program> program;
};

}  // namespace korvix::uitest
