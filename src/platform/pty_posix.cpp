// Pseudo-terminal on POSIX: posix_openpt, one child per console in a session of its own,
// pidfd for exit detection, process-group kill and reaping.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/process.h"
#include "platform/pty.h"

namespace korvix::platform {
namespace {

std::string errno_text(int err) { return std::strerror(err); }

Error os_error(std::string what, int err) { return Error(errno_text(err)).context(std::move(what)); }

// Closes the descriptor when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

int dup_cloexec(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Waits for the descriptor to become readable; false on timeout. A negative timeout waits
// without limit.
bool wait_readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int r = ::poll(&p, 1, timeout_ms);
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

// (process id, session id) of every process, from one pass over /proc. Linux only: elsewhere the
// list is empty and the shells pass the hang-up on themselves.
struct SessionMember {
    pid_t pid;
    pid_t session;
};

std::vector<SessionMember> session_members() {
    std::vector<SessionMember> out;
    DIR* dir = ::opendir("/proc");
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long p = std::strtol(e->d_name, &end, 10);
        if (!end || *end != '\0' || p <= 0) continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", p);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;  // gone meanwhile
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf - 1);
        ::close(fd);
        if (n <= 0) continue;
        buf[n] = '\0';
        // The fields after the command name, which sits in parentheses and may hold anything:
        // state, parent, process group, session.
        const char* close = std::strrchr(buf, ')');
        if (!close || close[1] != ' ' || close[2] == '\0') continue;
        const char* at = close + 3;
        long fields[3] = {0, 0, 0};
        bool ok = true;
        for (long& f : fields) {
            char* stop = nullptr;
            f = std::strtol(at, &stop, 10);
            if (stop == at) {
                ok = false;
                break;
            }
            at = stop;
        }
        if (ok) out.push_back({static_cast<pid_t>(p), static_cast<pid_t>(fields[2])});
    }
    ::closedir(dir);
    return out;
}

// One started program: its pid, a pidfd, and the exit status once reaped. Reaping happens under
// the lock, so the pid (which is also the process group and session id) is never signalled after
// it could have been reused.
struct ChildState {
    pid_t pid = -1;
    Fd pidfd;
    std::mutex mutex;
    bool reaped = false;
    int status = 0;
    std::atomic<bool> kill_started{false};
    std::mutex hang_up_mutex;
    bool hung_up = false;

    static int exit_code(int st) {
        if (WIFEXITED(st)) return WEXITSTATUS(st);
        if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
        return -1;
    }

    std::optional<int> try_reap() {
        std::lock_guard lock(mutex);
        if (reaped) return exit_code(status);
        int st = 0;
        pid_t r;
        do {
            r = ::waitpid(pid, &st, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == pid) {
            reaped = true;
            status = st;
            return exit_code(st);
        }
        if (r < 0 && errno == ECHILD) {
            // Someone outside this layer reaped it; nothing left to wait for.
            reaped = true;
            status = 0;
            return -1;
        }
        return std::nullopt;
    }

    // Sends a signal to the child's process group while the child is not reaped.
    void signal_group(int sig) {
        std::lock_guard lock(mutex);
        if (!reaped) ::kill(-pid, sig);
    }

    // Sends a signal to every process of the child's session but the child (jobs run in groups of
    // their own), as listed by session_members(). While the child is not reaped its pid, which is
    // the session id, cannot have been reused, so a listed member is one.
    void signal_session(int sig, const std::vector<SessionMember>& members) {
        std::lock_guard lock(mutex);
        if (reaped) return;
        for (const SessionMember& m : members) {
            if (m.session != pid || m.pid == pid) continue;
            ::kill(m.pid, sig);
            if (sig == SIGHUP) ::kill(m.pid, SIGCONT);  // a stopped job would not see it
        }
    }

    // Hangs up the whole session once: every process of it, then the shell's own group. The
    // first caller does it; another one waits until it is done, so a program that ends right
    // after asking a shell to stop still hangs up every process before it goes. `members` may be
    // given when many shells stop at once (one pass over /proc for all of them).
    void hang_up(const std::vector<SessionMember>* members = nullptr) {
        std::lock_guard lock(hang_up_mutex);
        if (hung_up) return;
        hung_up = true;
        signal_session(SIGHUP, members ? *members : session_members());
        signal_group(SIGHUP);
        signal_group(SIGCONT);  // a stopped group would not see the hang-up
    }

    // For a shell that outlived the hang-up: it ignores it, and so do the jobs it started, which
    // would run on with nobody to end them. The session goes first, while the shell still holds
    // its id.
    void kill_session(const std::vector<SessionMember>* members = nullptr) {
        signal_session(SIGKILL, members ? *members : session_members());
        signal_group(SIGKILL);
    }

    bool wait_exit(int timeout_ms) {
        if (pidfd) return wait_readable(pidfd.get(), timeout_ms);
        // No pidfd (old kernel): poll the status.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!try_reap()) {
            if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

constexpr int kill_grace_ms = 500;

// Shells being stopped in the background. The program may end before their grace time is
// over (quit kills every shell, then returns): the exit handler finishes the job, so a shell
// that ignores the hang-up never outlives the program.
struct PendingKills {
    std::mutex mutex;
    std::vector<std::pair<std::shared_ptr<ChildState>, std::chrono::steady_clock::time_point>> children;
};

void finish_pending_kills();

PendingKills& pending_kills() {
    // Never destroyed: background kill threads may still use it while the program ends.
    static PendingKills* kills = [] {
        auto* k = new PendingKills;
        std::atexit(finish_pending_kills);
        return k;
    }();
    return *kills;
}

void add_pending_kill(const std::shared_ptr<ChildState>& child) {
    auto& kills = pending_kills();
    std::lock_guard lock(kills.mutex);
    kills.children.emplace_back(child, std::chrono::steady_clock::now());
}

void remove_pending_kill(const ChildState* child) {
    auto& kills = pending_kills();
    std::lock_guard lock(kills.mutex);
    std::erase_if(kills.children, [&](const auto& c) { return c.first.get() == child; });
}

// At exit: the hang-up reaches every pending shell's session (its stopping thread may not have
// run yet), then each shell gets what is left of its grace time, then its group is killed.
void finish_pending_kills() {
    std::vector<std::pair<std::shared_ptr<ChildState>, std::chrono::steady_clock::time_point>> children;
    {
        auto& kills = pending_kills();
        std::lock_guard lock(kills.mutex);
        children = kills.children;
    }
    if (children.empty()) return;
    const std::vector<SessionMember> members = session_members();
    for (auto& [child, started] : children) child->hang_up(&members);
    std::vector<std::shared_ptr<ChildState>> survivors;
    for (auto& [child, started] : children) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            started + std::chrono::milliseconds(kill_grace_ms) - std::chrono::steady_clock::now());
        if (child->try_reap()) continue;
        if (left.count() > 0 && child->wait_exit(static_cast<int>(left.count()))) {
            child->try_reap();
            continue;
        }
        survivors.push_back(child);
    }
    if (survivors.empty()) return;
    const std::vector<SessionMember> left_over = session_members();
    for (auto& child : survivors) child->kill_session(&left_over);
}

// Hang up, give the shell half a second, then kill its group; reap in the end.
void kill_and_reap(const std::shared_ptr<ChildState>& child) {
    child->hang_up();
    if (!child->wait_exit(kill_grace_ms)) {
        child->kill_session();
        child->wait_exit(-1);
    }
    child->try_reap();
    remove_pending_kill(child.get());
}

class PosixChild final : public ChildProcess {
public:
    explicit PosixChild(std::shared_ptr<ChildState> s) : s_(std::move(s)) {}
    ~PosixChild() override {
        // The shell lives as long as its handle.
        kill();
    }
    int64_t id() const override { return s_->pid; }
    void kill() override {
        if (s_->kill_started.exchange(true)) return;
        if (s_->try_reap()) return;
        auto state = s_;
        add_pending_kill(state);
        try {
            std::thread([state] { kill_and_reap(state); }).detach();
        } catch (const std::system_error&) {
            kill_and_reap(state);
        }
    }
    std::optional<int> try_wait() override { return s_->try_reap(); }
    std::optional<int> wait_for(std::chrono::milliseconds timeout) override {
        if (auto code = s_->try_reap()) return code;
        // wait_exit takes a negative time as "forever"; a caller's negative time means "now".
        const auto ms = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INT_MAX);
        s_->wait_exit(static_cast<int>(ms));
        return s_->try_reap();
    }

private:
    std::shared_ptr<ChildState> s_;
};

// What the master, the slave and the readers share: the child once it was started.
struct PtyLink {
    std::mutex mutex;
    std::shared_ptr<ChildState> child;
};

Result<Fd> make_eventfd() {
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return os_error("could not create an event descriptor", errno);
    return Fd(fd);
}

void signal_eventfd(int fd) {
    uint64_t one = 1;
    ssize_t r = ::write(fd, &one, sizeof one);
    (void)r;
}

// After the child has ended, output that is still on its way is read until the console has
// been quiet this long (or closes); a background job that keeps writing ends the stream after
// this many bytes.
constexpr int settle_ms = 50;
constexpr size_t drain_limit = 1 << 20;

class PosixReader final : public PtyReader {
public:
    PosixReader(Fd master, Fd cancel, std::shared_ptr<ChildState> child)
        : master_(std::move(master)), cancel_(std::move(cancel)), child_(std::move(child)) {
        if (child_ && child_->pidfd) pidfd_ = Fd(dup_cloexec(child_->pidfd.get()));
    }

    Result<size_t> read(char* buffer, size_t capacity) override {
        if (ended_ || capacity == 0) return size_t{0};
        for (;;) {
            pollfd fds[3];
            nfds_t n = 0;
            fds[n++] = {master_.get(), POLLIN, 0};
            fds[n++] = {cancel_.get(), POLLIN, 0};
            if (pidfd_ && !draining_) fds[n++] = {pidfd_.get(), POLLIN, 0};
            int r = ::poll(fds, n, draining_ ? settle_ms : -1);
            if (r < 0) {
                if (errno == EINTR) continue;
                return finish(os_error("could not wait for console output", errno));
            }
            if (fds[1].revents) return end();
            if (r == 0) return end();  // quiet after the child ended
            if (n == 3 && fds[2].revents) draining_ = true;
            if (fds[0].revents) {
                ssize_t got = ::read(master_.get(), buffer, capacity);
                if (got > 0) {
                    if (draining_) {
                        drained_ += static_cast<size_t>(got);
                        if (drained_ > drain_limit) {
                            ended_ = true;
                            reap();
                        }
                    }
                    return static_cast<size_t>(got);
                }
                if (got == 0 || errno == EIO) return end();  // every slave descriptor is closed
                if (errno != EAGAIN && errno != EINTR) return finish(os_error("could not read the console", errno));
            }
        }
    }

    void cancel() override { signal_eventfd(cancel_.get()); }

private:
    Result<size_t> end() {
        ended_ = true;
        reap();
        return size_t{0};
    }
    Result<size_t> finish(Error e) {
        ended_ = true;
        reap();
        return e;
    }
    void reap() {
        if (child_) child_->try_reap();
    }

    Fd master_;
    Fd cancel_;
    std::shared_ptr<ChildState> child_;
    Fd pidfd_;
    bool draining_ = false;
    bool ended_ = false;
    size_t drained_ = 0;
};

class PosixWriter final : public PtyWriter {
public:
    PosixWriter(Fd master, Fd cancel) : master_(std::move(master)), cancel_(std::move(cancel)) {}

    Result<size_t> write(const char* data, size_t size) override {
        if (size == 0) return size_t{0};
        for (;;) {
            ssize_t put = ::write(master_.get(), data, size);
            if (put > 0) return static_cast<size_t>(put);
            if (put < 0 && errno != EAGAIN && errno != EINTR) return os_error("could not write to the console", errno);
            pollfd fds[2] = {{master_.get(), POLLOUT, 0}, {cancel_.get(), POLLIN, 0}};
            int r = ::poll(fds, 2, -1);
            if (r < 0 && errno != EINTR) return os_error("could not wait for the console", errno);
            if (r > 0 && fds[1].revents) return size_t{0};
        }
    }

    void cancel() override { signal_eventfd(cancel_.get()); }

private:
    Fd master_;
    Fd cancel_;
};

class PosixMaster final : public PtyMaster {
public:
    PosixMaster(Fd fd, std::shared_ptr<PtyLink> link) : fd_(std::move(fd)), link_(std::move(link)) {}

    Result<void> resize(PtySize size) override {
        winsize ws{};
        ws.ws_row = size.rows;
        ws.ws_col = size.columns;
        if (::ioctl(fd_.get(), TIOCSWINSZ, &ws) != 0) return os_error("could not resize the console", errno);
        return {};
    }

    Result<std::unique_ptr<PtyReader>> clone_reader() override {
        Fd dup(dup_cloexec(fd_.get()));
        if (!dup) return os_error("could not clone the console reader", errno);
        auto cancel = make_eventfd();
        if (!cancel) return cancel.error().context("could not clone the console reader");
        std::shared_ptr<ChildState> child;
        {
            std::lock_guard lock(link_->mutex);
            child = link_->child;
        }
        return std::unique_ptr<PtyReader>(new PosixReader(std::move(dup), std::move(*cancel), std::move(child)));
    }

    Result<std::unique_ptr<PtyWriter>> take_writer() override {
        if (writer_taken_) return Error("the console writer was already taken");
        Fd dup(dup_cloexec(fd_.get()));
        if (!dup) return os_error("could not take the console writer", errno);
        auto cancel = make_eventfd();
        if (!cancel) return cancel.error().context("could not take the console writer");
        writer_taken_ = true;
        return std::unique_ptr<PtyWriter>(new PosixWriter(std::move(dup), std::move(*cancel)));
    }

private:
    Fd fd_;
    std::shared_ptr<PtyLink> link_;
    bool writer_taken_ = false;
};

// The search path lookup of execvp, done in the parent (execvp is not async-signal-safe).
bool is_executable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

Result<std::string> resolve_program(const std::string& program, const std::string& search_path) {
    if (program.empty()) return Error("no program given");
    if (program.find('/') != std::string::npos) return program;
    std::string_view rest = search_path;
    int first_error = ENOENT;
    for (;;) {
        auto colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        std::string candidate = dir.empty() ? std::string(".") : std::string(dir);
        candidate += '/';
        candidate += program;
        if (is_executable_file(candidate)) return candidate;
        if (::access(candidate.c_str(), F_OK) == 0 && first_error == ENOENT) first_error = EACCES;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return Error(first_error == EACCES ? "not executable" : "not found on the search path");
}

// How the child tells the parent what failed before exec.
struct SpawnFailure {
    int step;  // 1 = console, 2 = folder, 3 = exec
    int error;
};

class PosixSlave final : public PtySlave {
public:
    PosixSlave(Fd fd, std::shared_ptr<PtyLink> link) : fd_(std::move(fd)), link_(std::move(link)) {}

    Result<std::unique_ptr<ChildProcess>> spawn(const CommandSpec& command) override {
        auto fail = [&](Error e) { return e.context("could not start " + command.program); };
        if (!fd_) return fail(Error("the console was already used"));

        // Everything the child needs is built here: after fork only async-signal-safe calls.
        std::vector<std::string> env_strings =
            apply_environment_edits(own_environment(), command.env_remove, command.env_set, false);
        std::string search_path = "/usr/local/bin:/usr/bin:/bin";
        for (const auto& s : env_strings) {
            if (s.rfind("PATH=", 0) == 0) search_path = s.substr(5);
        }
        auto path = resolve_program(command.program, search_path);
        if (!path) return fail(path.error());

        std::vector<char*> argv;
        std::string arg0 = command.program;
        argv.push_back(arg0.data());
        std::vector<std::string> args = command.args;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& s : env_strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        const char* cwd = command.cwd.empty() ? nullptr : command.cwd.c_str();
        const char* exe = path->c_str();
        const int slave = fd_.get();
        long max_fd = ::sysconf(_SC_OPEN_MAX);
        if (max_fd < 0 || max_fd > 65536) max_fd = 65536;

        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(os_error("could not create a pipe", errno));
        Fd report_read(pipe_fds[0]);
        Fd report_write(pipe_fds[1]);
        if (report_write.get() < 3) report_write = Fd(dup_cloexec(report_write.get()));
        const int report = report_write.get();

        // No signal handler of ours may run in the child before its dispositions are reset.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        pid_t pid = ::fork();
        if (pid == 0) {
            auto die = [report](int step) {
                SpawnFailure f{step, errno};
                ssize_t w = ::write(report, &f, sizeof f);
                (void)w;
                ::_exit(127);
            };
            for (int sig = 1; sig < NSIG; ++sig) {
                struct sigaction sa {};
                sa.sa_handler = SIG_DFL;
                ::sigaction(sig, &sa, nullptr);
            }
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (::setsid() < 0) die(1);
            if (::ioctl(slave, TIOCSCTTY, 0) != 0) die(1);
            for (int target = 0; target < 3; ++target) {
                if (::dup2(slave, target) < 0) die(1);
            }
#ifdef SYS_close_range
            // Leave no inherited descriptor open across exec (the report pipe closes by itself).
            if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0)
#endif
            {
                for (int fd = 3; fd < max_fd; ++fd) {
                    if (fd != report) ::close(fd);
                }
            }
            if (cwd && ::chdir(cwd) != 0) die(2);
            ::execve(exe, argv.data(), envp.data());
            die(3);
        }
        int fork_error = errno;
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (pid < 0) return fail(os_error("could not create a process", fork_error));
        report_write.reset();

        SpawnFailure failure{};
        size_t got = 0;
        while (got < sizeof failure) {
            ssize_t r = ::read(report_read.get(), reinterpret_cast<char*>(&failure) + got, sizeof failure - got);
            if (r > 0) {
                got += static_cast<size_t>(r);
            } else if (r == 0 || errno != EINTR) {
                break;
            }
        }
        if (got == sizeof failure) {
            int st = 0;
            while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
            if (failure.step == 2)
                return fail(Error(errno_text(failure.error)).context("cannot enter the folder " + command.cwd));
            if (failure.step == 1) return fail(Error(errno_text(failure.error)).context("cannot attach the console"));
            return fail(Error(errno_text(failure.error)));
        }

        auto state = std::make_shared<ChildState>();
        state->pid = pid;
        state->pidfd = Fd(open_pidfd(pid));
        {
            std::lock_guard lock(link_->mutex);
            link_->child = state;
        }
        fd_.reset();
        return std::unique_ptr<ChildProcess>(new PosixChild(std::move(state)));
    }

private:
    Fd fd_;
    std::shared_ptr<PtyLink> link_;
};

}  // namespace

namespace {
extern "C" void on_file_size_signal(int) {}
}  // namespace

void ignore_write_failure_signals() {
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignored, nullptr);
    // Caught rather than ignored, with the same effect on the write: a handler goes back to the
    // default at exec, so programs that others start from here (the desktop's, through Qt) do not
    // inherit it.
    struct sigaction caught {};
    caught.sa_handler = on_file_size_signal;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &caught, nullptr);
}

Result<PtyPair> open_pty(PtySize size) {
    auto fail = [](const char* what, int err) { return os_error(what, err).context("could not open a console"); };
    Fd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master) return fail("posix_openpt", errno);
    if (::grantpt(master.get()) != 0) return fail("grantpt", errno);
    if (::unlockpt(master.get()) != 0) return fail("unlockpt", errno);
    char name[128];
    if (int err = ::ptsname_r(master.get(), name, sizeof name); err != 0) return fail("ptsname", err);
    // Readers and the writer wait in poll, so a full console never blocks a thread for good.
    int flags = ::fcntl(master.get(), F_GETFL);
    if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl", errno);
    winsize ws{};
    ws.ws_row = size.rows;
    ws.ws_col = size.columns;
    if (::ioctl(master.get(), TIOCSWINSZ, &ws) != 0) return fail("set the size", errno);
    Fd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave) return fail("open the slave side", errno);

    auto link = std::make_shared<PtyLink>();
    PtyPair pair;
    pair.master = std::make_unique<PosixMaster>(std::move(master), link);
    pair.slave = std::make_unique<PosixSlave>(std::move(slave), link);
    return pair;
}

}  // namespace korvix::platform
