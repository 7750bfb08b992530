// Pseudo-terminal on Windows: a pseudo-console fed by two pipes, the shell started with the
// pseudo-console attribute.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/env.h"
#include "platform/process.h"
#include "platform/process_cmdline.h"
#include "platform/pty.h"
#include "platform/process_win_text.h"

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

Result<Handle> duplicate(HANDLE h) {
    HANDLE out = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &out, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return win_error("could not duplicate a handle", GetLastError());
    return Handle(out);
}

// The pseudo-console, closed once: by the exit watcher after the shell ended (so the reader
// sees the end of the output) or when the master goes. Closing can wait for the reader to
// drain the output, so it never runs on the caller's thread.
struct Console {
    std::mutex mutex;
    HPCON hpc = nullptr;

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
        if (h) ClosePseudoConsole(h);
    }
    Result<void> resize(PtySize size) {
        std::lock_guard lock(mutex);
        if (!hpc) return Error("the console is closed");
        HRESULT hr = ResizePseudoConsole(hpc, COORD{static_cast<SHORT>(size.columns), static_cast<SHORT>(size.rows)});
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
        if (WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return static_cast<int>(code);
    }

private:
    Handle process_;
    DWORD pid_;
};

class WinReader final : public PtyReader {
public:
    explicit WinReader(Handle pipe) : pipe_(std::move(pipe)) {}
    Result<size_t> read(char* buffer, size_t capacity) override {
        if (cancelled_ || capacity == 0) return size_t{0};
        in_read_ = true;
        DWORD got = 0;
        BOOL ok = ReadFile(pipe_.get(), buffer, static_cast<DWORD>(capacity > 65536 ? 65536 : capacity), &got, nullptr);
        DWORD err = ok ? 0 : GetLastError();
        in_read_ = false;
        if (ok) return static_cast<size_t>(got);
        if (err == ERROR_BROKEN_PIPE || err == ERROR_OPERATION_ABORTED || cancelled_) return size_t{0};
        return win_error("could not read the console", err);
    }
    void cancel() override {
        cancelled_ = true;
        // A read may start just after the flag was checked: keep cancelling while one runs.
        for (int i = 0; i < 400 && in_read_; ++i) {
            CancelIoEx(pipe_.get(), nullptr);
            Sleep(5);
        }
    }

private:
    Handle pipe_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> in_read_{false};
};

class WinWriter final : public PtyWriter {
public:
    explicit WinWriter(Handle pipe) : pipe_(std::move(pipe)) {}
    Result<size_t> write(const char* data, size_t size) override {
        if (cancelled_ || size == 0) return size_t{0};
        in_write_ = true;
        DWORD put = 0;
        BOOL ok = WriteFile(pipe_.get(), data, static_cast<DWORD>(size > 65536 ? 65536 : size), &put, nullptr);
        DWORD err = ok ? 0 : GetLastError();
        in_write_ = false;
        if (ok) return static_cast<size_t>(put);
        if (cancelled_) return size_t{0};
        return win_error("could not write to the console", err);
    }
    void cancel() override {
        cancelled_ = true;
        for (int i = 0; i < 400 && in_write_; ++i) {
            CancelIoEx(pipe_.get(), nullptr);
            Sleep(5);
        }
    }

private:
    Handle pipe_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> in_write_{false};
};

class WinMaster final : public PtyMaster {
public:
    WinMaster(std::shared_ptr<Console> console, Handle input, Handle output)
        : console_(std::move(console)), input_(std::move(input)), output_(std::move(output)) {}
    ~WinMaster() override { console_->close_later(console_); }

    Result<void> resize(PtySize size) override { return console_->resize(size); }

    Result<std::unique_ptr<PtyReader>> clone_reader() override {
        auto h = duplicate(output_.get());
        if (!h) return h.error().context("could not clone the console reader");
        return std::unique_ptr<PtyReader>(new WinReader(std::move(*h)));
    }

    Result<std::unique_ptr<PtyWriter>> take_writer() override {
        if (!input_) return Error("the console writer was already taken");
        return std::unique_ptr<PtyWriter>(new WinWriter(std::move(input_)));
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
        HPCON hpc;
        {
            std::lock_guard lock(console_->mutex);
            hpc = console_->hpc;
        }
        if (!hpc) return fail(Error("the console is closed"));

        std::wstring line = to_wide(windows_command_line(command.program, command.args));
        std::u16string env16 = windows_environment_block(
            apply_environment_edits(own_environment(), command.env_remove, command.env_set, true));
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
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, hpc, sizeof(HPCON), nullptr,
                                       nullptr))
            return fail(win_error("could not attach the console", GetLastError()));

        STARTUPINFOEXW si{};
        si.StartupInfo.cb = sizeof si;
        // Without this a parent with redirected standard handles would hand them to the shell
        // instead of the console.
        si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        si.lpAttributeList = list;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                            EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT, env.data(),
                            cwd.empty() ? nullptr : cwd.c_str(), &si.StartupInfo, &pi))
            return fail(win_error("could not create the process", GetLastError()));
        used_ = true;
        CloseHandle(pi.hThread);
        Handle process(pi.hProcess);

        // When the shell ends, close the console so that the reader sees the end of the output.
        auto watch = duplicate(process.get());
        if (watch) {
            auto console = console_;
            auto h = std::make_shared<Handle>(std::move(*watch));
            try {
                std::thread([console, h] {
                    WaitForSingleObject(h->get(), INFINITE);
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

// No SIGPIPE on Windows: a broken pipe is an error code.
void ignore_broken_pipe_signal() {}

Result<PtyPair> open_pty(PtySize size) {
    auto fail = [](const char* what, DWORD code) { return win_error(what, code).context("could not open a console"); };
    HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr;
    if (!CreatePipe(&in_read, &in_write, nullptr, 0)) return fail("CreatePipe", GetLastError());
    Handle console_in(in_read), our_in(in_write);
    if (!CreatePipe(&out_read, &out_write, nullptr, 0)) return fail("CreatePipe", GetLastError());
    Handle our_out(out_read), console_out(out_write);

    auto console = std::make_shared<Console>();
    HRESULT hr = CreatePseudoConsole(COORD{static_cast<SHORT>(size.columns), static_cast<SHORT>(size.rows)},
                                     console_in.get(), console_out.get(), 0, &console->hpc);
    if (FAILED(hr)) return fail("CreatePseudoConsole", static_cast<DWORD>(hr));
    // The console host holds its own copies of its pipe ends.
    console_in.reset();
    console_out.reset();

    PtyPair pair;
    pair.master = std::make_unique<WinMaster>(console, std::move(our_in), std::move(our_out));
    pair.slave = std::make_unique<WinSlave>(console);
    return pair;
}

}  // namespace korvix::platform
