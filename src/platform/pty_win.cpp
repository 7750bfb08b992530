// Pseudo-terminal on Windows: a pseudo-console fed by two pipes, the shell started with the
// pseudo-console attribute.
//
// Our ends of the pipes are overlapped, so a blocked read or write waits on events as well: the
// owner's cancel, and for reads the shell having ended. The console host's ends stay
// synchronous, as the pseudo-console requires.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwchar>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/process.h"
#include "platform/process_cmdline.h"
#include "platform/process_win_text.h"
#include "platform/pty.h"

// Older MinGW headers declare the pseudo-console only for newer target versions.
#ifndef PSEUDOCONSOLE_INHERIT_CURSOR
typedef VOID* HPCON;
extern "C" {
WINBASEAPI HRESULT WINAPI CreatePseudoConsole(COORD size, HANDLE hInput, HANDLE hOutput, DWORD dwFlags, HPCON* phPC);
WINBASEAPI HRESULT WINAPI ResizePseudoConsole(HPCON hPC, COORD size);
WINBASEAPI VOID WINAPI ClosePseudoConsole(HPCON hPC);
}
#endif
#ifndef PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE
#define PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE 0x00020016
#endif

namespace korvix::platform {
namespace {

void close_for_real(HPCON h) { ClosePseudoConsole(h); }

// The close step; tests put one in its place that blocks, as the system's does on some builds.
std::atomic<void (*)(HPCON)> console_closer{&close_for_real};

Error win_error(std::string what, DWORD code) { return Error(win_error_text(code)).context(std::move(what)); }

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    ~Handle() { reset(); }
    void reset() {
        if (h_) CloseHandle(h_);
        h_ = nullptr;
    }
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HANDLE h_ = nullptr;
};

// Where Windows keeps cmd.exe and Windows PowerShell; empty when it cannot be read.
std::string system_folder() {
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    return n > 0 && n < MAX_PATH ? from_wide(std::wstring_view(folder, n)) : std::string();
}

// PATH of the child's environment (names compare without case: Windows writes it "Path").
std::string search_path(const std::vector<std::string>& env) {
    auto is_path = [](std::string_view name) {
        return name.size() == 4 && (name[0] | 0x20) == 'p' && (name[1] | 0x20) == 'a' && (name[2] | 0x20) == 't' &&
               (name[3] | 0x20) == 'h';
    };
    for (const auto& entry : env) {
        if (is_path(environment_entry_name(entry)) && entry.size() > 4) return entry.substr(5);
    }
    return {};
}

bool is_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A console's size in cells; COORD holds signed 16-bit values.
COORD cells(PtySize size) {
    auto fit = [](uint16_t n) { return static_cast<SHORT>(std::clamp<int>(n, 1, 0x7FFF)); };
    return COORD{fit(size.columns), fit(size.rows)};
}

Result<Handle> duplicate(HANDLE h) {
    HANDLE out = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &out, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return win_error("could not duplicate a handle", GetLastError());
    return Handle(out);
}

// A pipe between us and the console host: our end overlapped, theirs synchronous. A named pipe,
// as anonymous pipes cannot be overlapped. It must be new and takes one local client: a pipe of
// that name made or joined by someone else first makes this fail instead of being shared.
struct PipePair {
    Handle ours;
    Handle theirs;
};

Result<PipePair> make_pipe(bool we_read) {
    static std::atomic<unsigned> serial{0};
    wchar_t name[96];
    std::swprintf(name, 96, L"\\\\.\\pipe\\korvix-console-%lu-%u-%llu", GetCurrentProcessId(), serial.fetch_add(1),
                  static_cast<unsigned long long>(GetTickCount64()));
    const DWORD buffer = 64 * 1024;
    HANDLE server = CreateNamedPipeW(
        name,
        (we_read ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND) | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, buffer, buffer, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) return win_error("could not create a pipe", GetLastError());
    PipePair pair;
    pair.ours = Handle(server);
    HANDLE client = CreateFileW(name, we_read ? GENERIC_WRITE : GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client == INVALID_HANDLE_VALUE) return win_error("could not connect a pipe", GetLastError());
    pair.theirs = Handle(client);
    return pair;
}

// The pseudo-console, closed once: by the exit watcher after the shell ended (so the reader
// sees the end of the output) or when the master goes. Closing can wait for the reader to
// drain the output, so it never runs on the caller's thread.
struct Console {
    std::mutex mutex;
    HPCON hpc = nullptr;
    // Set when the shell has ended, and once closing has returned. Closing normally breaks the
    // output pipe, but not on every system: some Windows 10 builds keep the pipe open or never
    // return from the close, and Wine keeps it open now and then. From here on readers end once
    // the output has been quiet for a while, whatever the close does.
    Handle ended;
    // Set once closing has returned. Until then the console may still write, and on the systems
    // whose close waits for that output to be read, a full pipe nobody reads keeps it waiting:
    // a reader that ended first leaves a drain behind (drain_after_end).
    Handle closed;
    // Set when the master goes: our ends of the pipes are closed, which lets the close go on
    // just as well (writes to a pipe with no reader fail at once).
    Handle released;

    void close_later(const std::shared_ptr<Console>& self) {
        try {
            std::thread([self] { self->close(); }).detach();
        } catch (const std::system_error&) {
            self->close();
        }
    }
    void close() {
        HPCON h;
        {
            std::lock_guard lock(mutex);
            h = std::exchange(hpc, nullptr);
        }
        if (!h) return;
        console_closer.load()(h);
        SetEvent(closed.get());
        SetEvent(ended.get());
    }
    Result<void> resize(PtySize size) {
        std::lock_guard lock(mutex);
        if (!hpc) return Error("the console is closed");
        HRESULT hr = ResizePseudoConsole(hpc, cells(size));
        if (FAILED(hr)) return win_error("could not resize the console", static_cast<DWORD>(hr));
        return {};
    }
};

class WinChild final : public ChildProcess {
public:
    WinChild(Handle process, DWORD pid) : process_(std::move(process)), pid_(pid) {}
    ~WinChild() override { kill(); }
    int64_t id() const override { return pid_; }
    void kill() override {
        if (!try_wait()) TerminateProcess(process_.get(), 1);
    }
    std::optional<int> try_wait() override { return wait_for(std::chrono::milliseconds(0)); }
    std::optional<int> wait_for(std::chrono::milliseconds timeout) override {
        // INFINITE (all bits set) must not come from a long or negative timeout.
        const auto ms = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INFINITE - 1);
        if (WaitForSingleObject(process_.get(), static_cast<DWORD>(ms)) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return static_cast<int>(code);
    }

private:
    Handle process_;
    DWORD pid_;
};

Result<Handle> make_event(bool manual_reset) {
    HANDLE h = CreateEventW(nullptr, manual_reset, FALSE, nullptr);
    if (!h) return win_error("could not create an event", GetLastError());
    return Handle(h);
}

// How long a reader waits for more output once the shell has ended, while the pipe stays open.
constexpr DWORD quiet_after_end_ms = 2000;

// One overlapped transfer on our end of a pipe.
struct Transfer {
    OVERLAPPED ov{};
    HANDLE pipe;

    Transfer(HANDLE p, HANDLE event) : pipe(p) { ov.hEvent = event; }
    // Stops the transfer and waits until the system no longer touches the buffer; what it moved
    // before it stopped.
    DWORD abandon() {
        CancelIoEx(pipe, &ov);
        DWORD moved = 0;
        GetOverlappedResult(pipe, &ov, &moved, TRUE);
        return moved;
    }
};

// Reads and drops what the console writes after a reader has ended, until closing the console
// has returned, the pipe breaks or the master goes. The pane has had its end by then; this only
// keeps the pipe from filling up while the close may be waiting for it.
void drain_after_end(Handle pipe, const std::shared_ptr<Console>& console) {
    auto io = make_event(true);
    if (!io) return;
    try {
        std::thread([pipe = std::move(pipe), io = std::move(*io), console] {
            std::vector<char> sink(65536);
            HANDLE events[3] = {io.get(), console->closed.get(), console->released.get()};
            while (WaitForMultipleObjects(2, events + 1, FALSE, 0) == WAIT_TIMEOUT) {
                Transfer t(pipe.get(), io.get());
                if (!ReadFile(pipe.get(), sink.data(), static_cast<DWORD>(sink.size()), nullptr, &t.ov)) {
                    if (GetLastError() != ERROR_IO_PENDING) return;
                    if (WaitForMultipleObjects(3, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
                        t.abandon();
                        return;
                    }
                }
                DWORD got = 0;
                if (!GetOverlappedResult(pipe.get(), &t.ov, &got, FALSE)) return;
            }
        }).detach();
    } catch (const std::system_error&) {
    }
}

class WinReader final : public PtyReader {
public:
    WinReader(Handle pipe, std::shared_ptr<Console> console, Handle io, Handle cancel)
        : pipe_(std::move(pipe)), console_(std::move(console)), io_(std::move(io)), cancel_(std::move(cancel)) {}

    Result<size_t> read(char* buffer, size_t capacity) override {
        if (capacity == 0 || !pipe_) return size_t{0};
        const auto size = static_cast<DWORD>(capacity > 65536 ? 65536 : capacity);
        for (;;) {
            if (WaitForSingleObject(cancel_.get(), 0) == WAIT_OBJECT_0) return size_t{0};
            Transfer t(pipe_.get(), io_.get());
            DWORD got = 0;
            if (!ReadFile(pipe_.get(), buffer, size, nullptr, &t.ov)) {
                const DWORD err = GetLastError();
                if (err == ERROR_BROKEN_PIPE || err == ERROR_PIPE_NOT_CONNECTED) return size_t{0};
                if (err != ERROR_IO_PENDING) return win_error("could not read the console", err);
                const Wait w = wait();
                if (w != Wait::done) {
                    if (const DWORD moved = t.abandon()) return size_t{moved};
                    // Quiet after the end: the pane ends now, the pipe is still read until the
                    // console is closed. After a cancel the owner is going and closes our ends.
                    if (w == Wait::quiet) drain_after_end(std::move(pipe_), console_);
                    return size_t{0};
                }
            }
            if (!GetOverlappedResult(pipe_.get(), &t.ov, &got, FALSE)) {
                const DWORD err = GetLastError();
                if (err == ERROR_BROKEN_PIPE || err == ERROR_OPERATION_ABORTED) return size_t{0};
                return win_error("could not read the console", err);
            }
            if (got > 0) return size_t{got};
        }
    }

    void cancel() override { SetEvent(cancel_.get()); }

private:
    enum class Wait { done, cancelled, quiet };
    // Until the transfer completes, the owner cancels, or the shell has ended and nothing came
    // for a while. Output that keeps coming is still read: the console's close waits for it to
    // be drained.
    Wait wait() {
        HANDLE events[3] = {io_.get(), cancel_.get(), console_->ended.get()};
        DWORD r = WaitForMultipleObjects(ended_ ? 2 : 3, events, FALSE, ended_ ? quiet_after_end_ms : INFINITE);
        if (r == WAIT_OBJECT_0 + 2) {
            ended_ = true;
            r = WaitForMultipleObjects(2, events, FALSE, quiet_after_end_ms);
        }
        return r == WAIT_OBJECT_0 ? Wait::done : r == WAIT_OBJECT_0 + 1 ? Wait::cancelled : Wait::quiet;
    }

    Handle pipe_;
    std::shared_ptr<Console> console_;
    Handle io_;
    Handle cancel_;  // manual reset: once set, every later read returns at once too
    bool ended_ = false;
};

class WinWriter final : public PtyWriter {
public:
    WinWriter(Handle pipe, Handle io, Handle cancel)
        : pipe_(std::move(pipe)), io_(std::move(io)), cancel_(std::move(cancel)) {}

    Result<size_t> write(const char* data, size_t size) override {
        if (size == 0 || WaitForSingleObject(cancel_.get(), 0) == WAIT_OBJECT_0) return size_t{0};
        Transfer t(pipe_.get(), io_.get());
        DWORD put = 0;
        if (!WriteFile(pipe_.get(), data, static_cast<DWORD>(size > 65536 ? 65536 : size), nullptr, &t.ov)) {
            const DWORD err = GetLastError();
            if (err != ERROR_IO_PENDING) return win_error("could not write to the console", err);
            HANDLE events[2] = {io_.get(), cancel_.get()};
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
                t.abandon();
                return size_t{0};
            }
        }
        if (!GetOverlappedResult(pipe_.get(), &t.ov, &put, FALSE))
            return win_error("could not write to the console", GetLastError());
        return size_t{put};
    }

    void cancel() override { SetEvent(cancel_.get()); }

private:
    Handle pipe_;
    Handle io_;
    Handle cancel_;
};

class WinMaster final : public PtyMaster {
public:
    WinMaster(std::shared_ptr<Console> console, Handle input, Handle output)
        : console_(std::move(console)), input_(std::move(input)), output_(std::move(output)) {}
    ~WinMaster() override {
        // Our pipe ends go first: closing the console waits until its last output was read or
        // the pipe is broken, and once every reader is gone nobody would read it. A drain still
        // reading lets go of its end too.
        input_.reset();
        output_.reset();
        SetEvent(console_->released.get());
        console_->close_later(console_);
    }

    Result<void> resize(PtySize size) override { return console_->resize(size); }

    Result<std::unique_ptr<PtyReader>> clone_reader() override {
        auto fail = [](const Error& e) { return e.context("could not clone the console reader"); };
        auto h = duplicate(output_.get());
        if (!h) return fail(h.error());
        auto io = make_event(true);
        if (!io) return fail(io.error());
        auto cancel = make_event(true);
        if (!cancel) return fail(cancel.error());
        return std::unique_ptr<PtyReader>(new WinReader(std::move(*h), console_, std::move(*io), std::move(*cancel)));
    }

    Result<std::unique_ptr<PtyWriter>> take_writer() override {
        if (!input_) return Error("the console writer was already taken");
        auto io = make_event(true);
        if (!io) return io.error();
        auto cancel = make_event(true);
        if (!cancel) return cancel.error();
        return std::unique_ptr<PtyWriter>(new WinWriter(std::move(input_), std::move(*io), std::move(*cancel)));
    }

private:
    std::shared_ptr<Console> console_;
    Handle input_;   // our end of the console's input pipe
    Handle output_;  // our end of the console's output pipe
};

class WinSlave final : public PtySlave {
public:
    explicit WinSlave(std::shared_ptr<Console> console) : console_(std::move(console)) {}

    Result<std::unique_ptr<ChildProcess>> spawn(const CommandSpec& command) override {
        auto fail = [&](Error e) { return e.context("could not start " + command.program); };
        if (used_) return fail(Error("the console was already used"));

        const std::vector<std::string> child_env =
            apply_environment_edits(own_environment(), command.env_remove, command.env_set, true);
        // A bare name is looked up here, never by CreateProcessW's own search; a name with a
        // folder part goes to CreateProcessW as given.
        auto program = resolve_windows_program(command.program, system_folder(), search_path(child_env), is_file);
        if (!program) return fail(Error("not found in the system folder or on the search path"));
        const bool resolved = *program != command.program;
        std::wstring application = to_wide(*program);
        std::wstring line = to_wide(windows_command_line(*program, command.args));
        std::u16string env16 = windows_environment_block(child_env);
        std::wstring env(env16.begin(), env16.end());
        std::wstring cwd = to_wide(command.cwd);

        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::unique_ptr<char[]> storage(new char[size]);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
            return fail(win_error("could not prepare the process attributes", GetLastError()));
        struct ListGuard {
            LPPROC_THREAD_ATTRIBUTE_LIST l;
            ~ListGuard() { DeleteProcThreadAttributeList(l); }
        } guard{list};

        STARTUPINFOEXW si{};
        si.StartupInfo.cb = sizeof si;
        // Empty standard handles: the new process then opens its own on the console. Without the
        // flag it would be handed this program's standard handles (a pipe or a file when the
        // output is redirected) and write there instead of to the console.
        si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        si.lpAttributeList = list;
        PROCESS_INFORMATION pi{};
        {
            // Held until the process is attached, so the console cannot close under it.
            std::lock_guard lock(console_->mutex);
            if (!console_->hpc) return fail(Error("the console is closed"));
            if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console_->hpc, sizeof(HPCON),
                                           nullptr, nullptr))
                return fail(win_error("could not attach the console", GetLastError()));
            if (!CreateProcessW(resolved ? application.c_str() : nullptr, line.data(), nullptr, nullptr, FALSE,
                                EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT, env.data(),
                                cwd.empty() ? nullptr : cwd.c_str(), &si.StartupInfo, &pi))
                return fail(win_error("could not create the process", GetLastError()));
        }
        used_ = true;
        CloseHandle(pi.hThread);
        Handle process(pi.hProcess);

        // When the shell ends, close the console so that the reader sees the end of the output.
        // The readers learn of the end first: the close may not return.
        auto watch = duplicate(process.get());
        if (watch) {
            auto console = console_;
            auto h = std::make_shared<Handle>(std::move(*watch));
            try {
                std::thread([console, h] {
                    WaitForSingleObject(h->get(), INFINITE);
                    SetEvent(console->ended.get());
                    console->close();
                }).detach();
            } catch (const std::system_error&) {
            }
        }
        return std::unique_ptr<ChildProcess>(new WinChild(std::move(process), pi.dwProcessId));
    }

private:
    std::shared_ptr<Console> console_;
    bool used_ = false;
};

}  // namespace

// Replaces the step that closes a pseudo-console (null puts the system's back), for tests.
void set_console_closer_for_tests(void (*closer)(HPCON)) { console_closer = closer ? closer : &close_for_real; }

// No SIGPIPE or SIGXFSZ on Windows: such a write fails with an error code.
void ignore_write_failure_signals() {}

Result<PtyPair> open_pty(PtySize size) {
    auto fail = [](const Error& e) { return e.context("could not open a console"); };
    auto input = make_pipe(false);
    if (!input) return fail(input.error());
    auto output = make_pipe(true);
    if (!output) return fail(output.error());
    auto ended = make_event(true);
    if (!ended) return fail(ended.error());
    auto closed = make_event(true);
    if (!closed) return fail(closed.error());
    auto released = make_event(true);
    if (!released) return fail(released.error());

    auto console = std::make_shared<Console>();
    console->ended = std::move(*ended);
    console->closed = std::move(*closed);
    console->released = std::move(*released);
    HRESULT hr = CreatePseudoConsole(cells(size), input->theirs.get(), output->theirs.get(), 0, &console->hpc);
    if (FAILED(hr)) {
        console->hpc = nullptr;
        return fail(win_error("CreatePseudoConsole", static_cast<DWORD>(hr)));
    }
    // The console host holds its own copies of its pipe ends; ours of them would keep the output
    // pipe from ever breaking.
    input->theirs.reset();
    output->theirs.reset();

    PtyPair pair;
    pair.master = std::make_unique<WinMaster>(console, std::move(input->ours), std::move(output->ours));
    pair.slave = std::make_unique<WinSlave>(console);
    return pair;
}

}  // namespace korvix::platform
