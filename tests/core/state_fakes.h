/*
 * Test doubles for every port that AppState takes, plus a Harness that wires them together.
 * FakeScheduler keeps a manual millisecond clock and runs timers in due-time order, breaking ties
 * by scheduling order. FakeJobs holds background jobs until run_all. FakeLauncher builds FakeShell
 * records that its FakeSession objects update and that outlive them. FakeStoreWriter counts
 * attempts and writes and stamps each write with the scheduler's clock. Harness owns one of each,
 * hands them out through ports(), counts redraws and builds a state either mid-start-up or with
 * its zero-delay start-up timers already run. Launcher and writer can share one log vector, so a
 * test can check the order of starts, kills, drops and saves across both.
 */
#pragma once
// Fakes for the application state's ports: a fake clock that runs timers, queued background jobs,
// shells that record kills, a store writer that counts writes.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/ports.h"

namespace korvix::testing {

class FakeScheduler final : public Scheduler {
public:
    // One scheduled callback, shared by the scheduler's list and the handle returned to the
    // caller. due and seq decide the firing order, delay is kept for pending(), and cancelled or
    // fired keeps it out of every search.
    struct Timer {
        int64_t due = 0;
        uint64_t seq = 0;
        int64_t delay = 0;
        std::function<void()> fn;
        bool cancelled = false;
        bool fired = false;
    };
    class Handle final : public TimerHandle {
    public:
        explicit Handle(std::shared_ptr<Timer> t) : t_(std::move(t)) {}
        // Dropping the handle cancels the timer, so replacing or resetting a handle stops its
        // callback. The timer object stays in timers until advance sweeps it out.
        ~Handle() override { t_->cancelled = true; }

    private:
        std::shared_ptr<Timer> t_;
    };

    std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay, std::function<void()> fn) override {
        auto t = std::make_shared<Timer>();
        // due is absolute: a timer scheduled at now 100 with 400 ms fires when the clock reaches
        // 500.
        t->due = now + delay.count();
        t->delay = delay.count();
        // Breaks ties: two timers due at the same time fire in the order they were scheduled.
        t->seq = next_seq++;
        t->fn = std::move(fn);
        timers.push_back(t);
        // Counts every schedule, including ones later cancelled; Harness::saves_scheduled reads
        // this count.
        ++scheduled[delay.count()];
        return std::make_unique<Handle>(t);
    }

    // Moves the clock forward, running every due timer in order.
    void advance(int64_t ms) {
        // The target is fixed before the loop, so a timer scheduled by a firing callback and due
        // by target also runs in this call. That is how advance(0) drains chained zero-delay
        // batches.
        const int64_t target = now + ms;
        for (;;) {
            std::shared_ptr<Timer> next;
            // Linear scan for the live timer with the earliest due time, and the lowest seq among
            // equals, that is due by target.
            for (auto& t : timers)
                if (!t->cancelled && !t->fired && t->due <= target &&
                    (!next || t->due < next->due || (t->due == next->due && t->seq < next->seq)))
                    next = t;
            if (!next) break;
            // The clock jumps to the timer's own due time before the call, so a callback that
            // schedules again does so relative to the moment it fires.
            now = next->due;
            // The timer is marked fired and its function moved out before the call. The callback
            // can then cancel, reschedule or drop its own handle without being run twice or
            // destroying the function while it runs.
            next->fired = true;
            auto fn = std::move(next->fn);
            fn();
        }
        // Even when no timer was due, the clock ends exactly at target.
        now = target;
        // Fired and cancelled timers are removed only after the loop, so the loop never erases
        // from the vector it scans.
        timers.erase(std::remove_if(timers.begin(), timers.end(), [](auto& t) { return t->fired || t->cancelled; }),
                     timers.end());
    }

    // Runs the one timer due first, if any is due by now (one turn of the event loop).
    bool fire_next() {
        // Unlike advance, the clock does not move: only timers due at or before the current time
        // can run, such as zero-delay timers scheduled since the last advance.
        std::shared_ptr<Timer> next;
        for (auto& t : timers)
            if (!t->cancelled && !t->fired && t->due <= now &&
                (!next || t->due < next->due || (t->due == next->due && t->seq < next->seq)))
                next = t;
        if (!next) return false;
        next->fired = true;
        auto fn = std::move(next->fn);
        fn();
        return true;
    }

    // Timers still waiting with the given delay.
    int pending(int64_t delay) const {
        // Matches on the delay given at scheduling, not on the time left, and skips fired and
        // cancelled timers.
        int n = 0;
        for (auto& t : timers)
            if (!t->cancelled && !t->fired && t->delay == delay) ++n;
        return n;
    }

    int64_t now = 0;
    uint64_t next_seq = 0;
    std::vector<std::shared_ptr<Timer>> timers;
    std::map<int64_t, int> scheduled;  // delay -> how many timers were scheduled with it
};

class FakeJobs final : public JobRunner {
public:
    // The job is only stored; nothing runs until run_all, so a test can change the state between a
    // job's collection and its merge.
    void run(std::function<std::function<void()>()> job) override { queue.push_back(std::move(job)); }
    // Runs every queued job "in the background", then its result "on the UI thread".
    void run_all() {
        // The queue is taken first, so a job queued by a running job or its completion waits for
        // the next run_all.
        auto jobs = std::move(queue);
        queue.clear();
        for (auto& job : jobs) {
            // Each job returns its completion, which runs right after it, in queue order, on the
            // calling thread.
            auto done = job();
            done();
        }
    }
    std::vector<std::function<std::function<void()>()>> queue;
};

// What a fake shell records; outlives the session so tests can look after the drop.
struct FakeShell {
    std::string pane_id;
    std::string folder;
    bool dark = true;  // the theme it was built or last configured with
    TerminalSettings settings;
    std::function<void()> on_exit;
    // The folder the session reports; nullopt means the shell reported nothing.
    std::optional<std::string> cwd;
    // Set from the launcher's counter on start; a test resets it to act as a shell without a
    // process id.
    std::optional<uint32_t> pid;
    int kills = 0;
    int configs = 0;
    bool dropped = false;
    // Log owned by the test and shared with the launcher; null means nothing is logged.
    std::vector<std::string>* log = nullptr;
};

// The session handed to AppState. It only forwards to its FakeShell, so kills, configs and the
// drop stay visible after AppState destroys it.
class FakeSession final : public TerminalSession {
public:
    explicit FakeSession(std::shared_ptr<FakeShell> shell) : shell_(std::move(shell)) {}
    ~FakeSession() override {
        shell_->dropped = true;
        // The drop is logged apart from kill, so a test sees both that a shell was killed and that
        // it was destroyed, and in which order.
        if (shell_->log) shell_->log->push_back("drop " + shell_->pane_id);
    }
    void kill() override {
        ++shell_->kills;
        if (shell_->log) shell_->log->push_back("kill " + shell_->pane_id);
    }
    std::optional<std::string> reported_cwd() const override { return shell_->cwd; }
    std::optional<uint32_t> process_id() const override { return shell_->pid; }
    std::string title() const override { return {}; }
    void apply_config(const TerminalSettings& settings, const Theme& theme) override {
        ++shell_->configs;
        shell_->settings = settings;
        // Only the theme's darkness is recorded.
        shell_->dark = theme.is_dark;
    }

private:
    std::shared_ptr<FakeShell> shell_;
};

class FakeLauncher final : public TerminalLauncher {
public:
    Result<std::unique_ptr<TerminalSession>> start(const TerminalSettings& settings, const Theme& theme,
                                                   const std::string& folder, const std::string& pane_id,
                                                   std::function<void()> on_exit) override {
        // The hook runs before the failure check and before any shell exists, so code it re-enters
        // sees a start in progress with no session yet.
        if (during_start) during_start();
        // A pane listed in failing fails on every start, with an outer context over the cause,
        // until the test removes it.
        if (failing.count(pane_id)) return Error("no pty").context("could not start sh");
        auto shell = std::make_shared<FakeShell>();
        shell->pane_id = pane_id;
        shell->folder = folder;
        shell->dark = theme.is_dark;
        shell->settings = settings;
        shell->on_exit = std::move(on_exit);
        // Process ids count up from 100 in start order, so each restart of a pane gets a new id.
        shell->pid = next_pid++;
        shell->log = log;
        // Every successful start is kept, including restarts of the same pane, so shell() can
        // return the newest one and starts_of can count them.
        started.push_back(shell);
        if (log) log->push_back("start " + pane_id);
        return std::unique_ptr<TerminalSession>(std::make_unique<FakeSession>(shell));
    }

    // The most recent shell of a pane.
    std::shared_ptr<FakeShell> shell(const std::string& pane_id) const {
        // Searches from the back so a restarted pane yields its newest shell; returns null if the
        // pane never started successfully.
        for (auto it = started.rbegin(); it != started.rend(); ++it)
            if ((*it)->pane_id == pane_id) return *it;
        return nullptr;
    }
    // Failed starts return before being recorded, so only successful starts are counted.
    int starts_of(const std::string& pane_id) const {
        return static_cast<int>(
            std::count_if(started.begin(), started.end(), [&](auto& s) { return s->pane_id == pane_id; }));
    }

    std::set<std::string> failing;
    std::function<void()> during_start;
    std::vector<std::shared_ptr<FakeShell>> started;
    uint32_t next_pid = 100;
    std::vector<std::string>* log = nullptr;
};

class FakeStoreWriter final : public StoreWriter {
public:
    // Every call counts as an attempt and is logged. A blocked call fails before fail is checked,
    // so its error never mentions the disk. Only a success counts a write, keeps a copy of the
    // data and records the clock time, or 0 without a clock.
    Result<void> save(const StoreData& data, bool saves_blocked) override {
        ++attempts;
        if (log) log->push_back("save");
        if (saves_blocked) return Error("the damaged store could not be set aside");
        if (fail) return Error("disk full").context("could not write the store");
        ++writes;
        last = data;
        write_times.push_back(clock ? clock->now : 0);
        return {};
    }
    int attempts = 0;
    int writes = 0;
    bool fail = false;
    std::optional<StoreData> last;
    std::vector<int64_t> write_times;
    // Set by Harness, so write_times holds fake-clock times.
    const FakeScheduler* clock = nullptr;
    std::vector<std::string>* log = nullptr;
};

class FakeProbe final : public FileProbe {
public:
    // Only paths listed in dirs are directories; an empty path counts only if dirs holds it.
    bool is_directory(const std::string& path) const override { return dirs.count(path) != 0; }
    // Any path may be entered unless it is in refused, whether or not it is in dirs.
    bool can_enter(const std::string& path) const override { return !refused.count(path); }
    std::optional<std::string> profile_folder() const override { return home; }
    std::optional<std::string> process_cwd(uint32_t pid) const override {
        auto it = process_cwds.find(pid);
        if (it == process_cwds.end()) return std::nullopt;
        return it->second;
    }
    std::set<std::string> dirs;
    std::set<std::string> refused;  // folders that exist but may not be entered
    // Profile folder reported by default; a test sets nullopt for a system without one.
    std::optional<std::string> home = "/home/u";
    std::map<uint32_t, std::string> process_cwds;
};

class FakeErrors final : public ErrorSink {
public:
    void line(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

class FakeTheme final : public ThemeInstaller {
public:
    Theme install(ThemeMode mode) override {
        // The chosen theme depends on both the mode and system_is_light, and becomes what
        // current() returns.
        installed = choose_theme(mode, system_is_light);
        ++installs;
        return installed;
    }
    Theme current() const override { return installed; }
    bool system_is_light = true;
    // Until install runs, current() returns the dark theme.
    Theme installed = Theme::dark();
    int installs = 0;
};

class FakeFeed final : public ResourceFeed {
public:
    // Every call is counted, so a test can compare sets with redraws to see that each setter
    // applied the interval.
    void set_interval_ms(uint32_t ms) override {
        interval = ms;
        ++sets;
    }
    uint32_t interval = 0;
    int sets = 0;
};

class FakeUpdater final : public Updater {
public:
    // Records the manual flag of each check, in call order.
    void start_check(bool manual) override { checks.push_back(manual); }
    bool installed_copy() const override { return installed; }
    void start_install(const UpdateInfo& update) override { installs.push_back(update); }
    void open_download_page() override { ++pages; }
    std::vector<bool> checks;
    bool installed = true;
    std::vector<UpdateInfo> installs;
    int pages = 0;
};

// All fakes wired together, with redraw counting.
struct Harness {
    FakeScheduler clock;
    FakeJobs jobs;
    FakeLauncher launcher;
    FakeStoreWriter writer;
    FakeProbe files;
    FakeErrors errors;
    FakeTheme theme;
    // Shared because the feed factory hands this same object to AppState while tests keep reading
    // it here.
    std::shared_ptr<FakeFeed> feed = std::make_shared<FakeFeed>();
    FakeUpdater updater;
    std::unique_ptr<AppState> state;
    // Incremented by the observer that make_starting registers.
    int redraws = 0;

    // The writer stamps each write with this harness's clock.
    Harness() { writer.clock = &clock; }

    // Builds a fresh AppPorts pointing at the members each time; a test that needs one real port
    // takes the result and replaces one field.
    AppPorts ports() {
        AppPorts p;
        p.scheduler = &clock;
        p.jobs = &jobs;
        p.launcher = &launcher;
        p.store_writer = &writer;
        p.files = &files;
        p.errors = &errors;
        p.theme = &theme;
        auto feed_ptr = feed;
        // The factory sets interval directly without counting a set, so feed->sets counts only
        // later set_interval_ms calls.
        p.make_resource_feed = [feed_ptr](uint32_t ms) {
            feed_ptr->interval = ms;
            return std::shared_ptr<ResourceFeed>(feed_ptr);
        };
        p.updater = &updater;
        return p;
    }

    // The state with its start-up done: the queued shells have started, and the redraws that
    // brought them on screen are not counted.
    AppState& make(StoreData data = {}, bool saves_blocked = false) {
        AppState& s = make_starting(std::move(data), saves_blocked);
        finish_startup();
        return s;
    }
    // The state as its constructor leaves it: the stored workspaces' shells wait for the event loop.
    AppState& make_starting(StoreData data = {}, bool saves_blocked = false) {
        // Assigning to state destroys any earlier AppState only after the new one is built.
        state = std::make_unique<AppState>(std::move(data), saves_blocked, ports());
        // Every redraw AppState requests from here on adds one to redraws.
        state->observe([this] { ++redraws; });
        return *state;
    }
    // Runs the start-up's batches (zero-delay timers) until none is left.
    void finish_startup() {
        // advance(0) runs zero-delay timers, and any zero-delay timers they schedule, because
        // their due time equals now. Longer timers, such as the save, stay pending.
        clock.advance(0);
        // Start-up redraws are discarded, so a test counts only its own.
        redraws = 0;
    }

    // Saves scheduled so far (each schedule replaces the pending one).
    int saves_scheduled() const {
        // Counts every timer ever scheduled with the save delay, including those replaced before
        // firing; 0 if none was scheduled.
        auto it = clock.scheduled.find(AppState::kSaveDelay.count());
        return it == clock.scheduled.end() ? 0 : it->second;
    }
};

// "p" and 3 give "p3". (A literal prefixed to a temporary string makes g++ 12 warn at -O3.)
inline std::string numbered(std::string_view prefix, long long n) {
    std::string text(prefix);
    text += std::to_string(n);
    return text;
}

// Store records built compactly for tests.
inline Pane pane(std::string id, std::optional<PaneColor> color = std::nullopt) {
    Pane p;
    p.id = std::move(id);
    p.color = color;
    return p;
}

// The name is "WS " plus the id, and the first pane becomes active; an empty list leaves
// activePaneId at its default.
inline Workspace workspace(std::string id, std::vector<Pane> panes, std::string window = "main", bool parked = false) {
    Workspace ws;
    ws.id = std::move(id);
    ws.name = "WS " + ws.id;
    ws.windowId = std::move(window);
    ws.parked = parked;
    // The first id is read before panes is moved into the workspace.
    if (!panes.empty()) ws.activePaneId = panes.front().id;
    ws.panes = std::move(panes);
    return ws;
}

// d.workspaces is set even for an empty list, with activeByWindow empty unless given.
inline StoreData store_with(std::vector<Workspace> list, std::map<std::string, std::string> active = {}) {
    StoreData d;
    PersistedWorkspaces pw;
    pw.workspaces = std::move(list);
    pw.activeByWindow = std::move(active);
    d.workspaces = std::move(pw);
    return d;
}

}  // namespace korvix::testing
