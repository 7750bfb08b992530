// Real processes in real pseudo-consoles (Windows). This test program doubles as the console
// program that most tests start: with KORVIX_PTY_HELPER set it does that job and ends before any
// test runs. The helper talks to its console through CONIN$ and CONOUT$, so what it checks does
// not depend on how the standard handles were handed over (which Wine does not do, see below).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "platform/pty.h"
#include "platform/pty_stream.h"
#include "pty_harness.h"
#include "win_test_util.h"

namespace korvix::platform {

// pty_win.cpp: replaces the step that closes a pseudo-console; null puts the system's back.
void set_console_closer_for_tests(void (*closer)(HPCON));

namespace {

using namespace pty_harness;
using testing::wine_version;

// ---- the helper program ----------------------------------------------------------------------

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string narrow(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::wstring own_path() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

HANDLE open_console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

// One line on the console. The console repaints blanks as it likes, so what a test looks for
// never holds one.
void say(HANDLE out, const std::string& line) {
    std::string text = line + "\r\n";
    DWORD put = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
}

std::string env_hex(const wchar_t* name) {
    wchar_t value[1024];
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(name, value, 1024);
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return "unset";
    return hex(narrow(std::wstring(value, n)));
}

// The helper's jobs, chosen by the variable's value:
//   args        reports its arguments, folder, test variables and own file in hex, then ends
//               with 3
//   size        reports the console's size at the start and whenever it changes
//   echo        answers every line typed with "GOT:" and the line; "quit" ends it with 5
//   sleep       says READY and waits
//   background  starts a sleeping copy of itself in the same console, waits until the copy is
//               on the console, says STARTED and the copy's id, and ends with 7
//   trickle     says TICK0, then ten more ticks 300 ms apart, then TRICKLED
//   leave       starts a trickling copy of itself in the same console, waits for its first
//               tick and ends with 8
//   flood       waits until the event named by KORVIX_PTY_GO is set, then writes 3000 lines
//               (several times what the console's pipe holds) and ends with 9
//   abandon     starts a flooding copy of itself in the same console, waits until the copy is
//               on the console, says STARTED and the copy's id, and ends with 7
// Every job ends by itself after a few minutes, so nothing outlives a broken test for long.
int helper(const std::wstring& job) {
    HANDLE out = open_console(L"CONOUT$");
    if (out == INVALID_HANDLE_VALUE) return 90;
    constexpr DWORD life_ms = 300000;
    if (job == L"args") {
        int argc = 0;
        wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        for (int i = 1; i < argc; ++i) say(out, "A:" + hex(narrow(argv[i])));
        LocalFree(argv);
        wchar_t folder[MAX_PATH];
        DWORD n = GetCurrentDirectoryW(MAX_PATH, folder);
        say(out, "D:" + hex(narrow(std::wstring(folder, n))));
        say(out, "M:" + hex(lower(narrow(own_path()))));
        say(out, "R:" + env_hex(L"KORVIX_TEST_REMOVED"));
        say(out, "P:" + env_hex(L"KORVIX_TEST_REPLACED"));
        say(out, "N:" + env_hex(L"KORVIX_TEST_NEW"));
        say(out, "DONE");
        return 3;
    }
    if (job == L"size") {
        COORD last{0, 0};
        for (DWORD waited = 0; waited < life_ms; waited += 20) {
            CONSOLE_SCREEN_BUFFER_INFO info{};
            if (GetConsoleScreenBufferInfo(out, &info)) {
                COORD now{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                          static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
                if (now.X != last.X || now.Y != last.Y) {
                    say(out, "SIZE=" + std::to_string(now.X) + "x" + std::to_string(now.Y));
                    last = now;
                }
            }
            Sleep(20);
        }
        return 0;
    }
    if (job == L"echo") {
        HANDLE in = open_console(L"CONIN$");
        say(out, "READY");
        std::string line;
        char c;
        DWORD got = 0;
        while (ReadFile(in, &c, 1, &got, nullptr) && got == 1) {
            if (c == '\n') continue;
            if (c != '\r') {
                line += c;
                continue;
            }
            if (line == "quit") return 5;
            say(out, "GOT:" + line);
            line.clear();
        }
        return 91;
    }
    // Started by the background or the leave job: tell it that this copy is on the console now.
    auto tell_ready = [] {
        wchar_t ready[64];
        DWORD n = GetEnvironmentVariableW(L"KORVIX_PTY_READY", ready, 64);
        if (n > 0 && n < 64) {
            if (HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, ready)) {
                SetEvent(event);
                CloseHandle(event);
            }
        }
    };
    if (job == L"sleep") {
        say(out, "READY");
        tell_ready();
        Sleep(life_ms);
        return 0;
    }
    if (job == L"trickle") {
        say(out, "TICK0");
        tell_ready();
        for (int i = 1; i <= 10; ++i) {
            Sleep(300);
            say(out, "TICK" + std::to_string(i));
        }
        say(out, "TRICKLED");
        return 0;
    }
    if (job == L"flood") {
        tell_ready();
        wchar_t go[64];
        const DWORD n = GetEnvironmentVariableW(L"KORVIX_PTY_GO", go, 64);
        HANDLE event = n > 0 && n < 64 ? OpenEventW(SYNCHRONIZE, FALSE, go) : nullptr;
        if (!event || WaitForSingleObject(event, life_ms) != WAIT_OBJECT_0) return 95;
        for (int i = 0; i < 3000; ++i) say(out, "FLOOD" + std::to_string(i) + std::string(70, '-'));
        return 9;
    }
    if (job == L"background" || job == L"leave" || job == L"abandon") {
        const bool leave = job == L"leave";
        const std::wstring ready = L"korvix-pty-ready-" + std::to_wstring(GetCurrentProcessId());
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
        SetEnvironmentVariableW(L"KORVIX_PTY_HELPER", job == L"background" ? L"sleep" : leave ? L"trickle" : L"flood");
        SetEnvironmentVariableW(L"KORVIX_PTY_READY", ready.c_str());
        std::wstring line = L"\"" + own_path() + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!event || !CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return 92;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        if (WaitForSingleObject(event, life_ms) != WAIT_OBJECT_0) return 94;
        if (leave) return 8;
        say(out, "STARTED=" + std::to_string(pi.dwProcessId) + ".");
        return 7;
    }
    return 93;
}

[[maybe_unused]] const bool helper_checked = [] {
    wchar_t job[32];
    DWORD n = GetEnvironmentVariableW(L"KORVIX_PTY_HELPER", job, 32);
    if (n > 0 && n < 32) ExitProcess(static_cast<UINT>(helper(std::wstring(job, n))));
    return true;
}();

// ---- the tests -------------------------------------------------------------------------------

CommandSpec helper_command(const std::string& job, std::vector<std::string> args = {}) {
    CommandSpec c{narrow(own_path()), std::move(args), {}, {}, {}};
    c.set_env("KORVIX_PTY_HELPER", job);
    return c;
}

CommandSpec cmd(const std::string& line) { return CommandSpec{"cmd.exe", {"/d", "/c", line}, {}, {}, {}}; }

bool process_ended(DWORD pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return true;
    bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}

// Where `tag` stands in the output followed by something that cannot continue it (a report of
// the helper is hex digits).
size_t find_report(const std::string& text, const std::string& tag, size_t from = 0) {
    for (size_t at = text.find(tag, from); at != std::string::npos; at = text.find(tag, at + 1)) {
        const size_t next = at + tag.size();
        if (next == text.size() || !std::isxdigit(static_cast<unsigned char>(text[next]))) return at;
    }
    return std::string::npos;
}

std::string marker(const char* what) {
    return std::string("korvix-") + what + "-" + std::to_string(GetCurrentProcessId());
}

TEST(WinPty, WhatAProgramWritesToTheConsoleArrivesThenOneEnd) {
    const std::string text = marker("console");
    auto r = run(cmd("echo " + text + ">CONOUT$"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_GT(r->child->id(), 0);
    ASSERT_TRUE(r->wait_end()) << r->text;
    EXPECT_EQ(r->ends, 1);
    EXPECT_NE(r->text.find(text), std::string::npos) << r->text;
    EXPECT_FALSE(r->output->pop().has_value());
    EXPECT_EQ(r->child->wait_for(deadline), 0);
}

TEST(WinPty, StandardOutputOfAConsoleProgramArrives) {
    const std::string text = marker("stdout");
    auto r = run(cmd("echo " + text));
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_end()) << r->text;
    EXPECT_EQ(r->child->wait_for(deadline), 0);
    if (r->text.find(text) == std::string::npos && wine_version()) {
        GTEST_SKIP() << "Wine " << wine_version()
                     << " attaches the program to the pseudo-console but leaves its standard handles empty "
                        "(it reconnects only handles that are console handles already), so cmd.exe's echo goes nowhere";
    }
    EXPECT_NE(r->text.find(text), std::string::npos) << r->text;
}

TEST(WinPty, ProgramGetsArgumentsEnvironmentAndFolder) {
    SetEnvironmentVariableW(L"KORVIX_TEST_REMOVED", L"1");
    SetEnvironmentVariableW(L"korvix_test_replaced", L"old");
    const std::vector<std::string> args{"plain", "with blank", "say \"hi\"", "trailing\\", "", "\xc3\xa9t\xc3\xa9"};
    CommandSpec c = helper_command("args", args);
    c.env_remove = {"korvix_test_removed"};  // names compare without case
    c.set_env("KORVIX_TEST_REPLACED", "new");
    c.set_env("KORVIX_TEST_NEW", "x y");
    const auto folder = std::filesystem::temp_directory_path();
    c.cwd = narrow(folder.wstring());
    auto r = run(c, {40, 200});
    SetEnvironmentVariableW(L"KORVIX_TEST_REMOVED", nullptr);
    SetEnvironmentVariableW(L"KORVIX_TEST_REPLACED", nullptr);
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_for("DONE")) << r->text;
    size_t at = 0;
    for (const auto& a : args) {
        at = find_report(r->text, "A:" + hex(a), at);
        ASSERT_NE(at, std::string::npos) << "argument <" << a << ">\n" << r->text;
    }
    // GetCurrentDirectory keeps the folder as given, without a trailing separator added.
    std::wstring expected_folder = folder.wstring();
    if (expected_folder.size() > 3 && (expected_folder.back() == L'\\' || expected_folder.back() == L'/'))
        expected_folder.pop_back();
    EXPECT_NE(find_report(r->text, "D:" + hex(narrow(expected_folder))), std::string::npos) << r->text;
    EXPECT_NE(r->text.find("R:unset"), std::string::npos) << r->text;
    EXPECT_NE(find_report(r->text, "P:" + hex("new")), std::string::npos) << r->text;
    EXPECT_NE(find_report(r->text, "N:" + hex("x y")), std::string::npos) << r->text;
    EXPECT_EQ(r->child->wait_for(deadline), 3);
    EXPECT_TRUE(r->wait_end());
}

TEST(WinPty, ResizeReachesTheProgram) {
    auto r = run(helper_command("size"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_for("SIZE=80x24")) << r->text;
    auto resized = r->master->resize({41, 133});
    if (!resized.ok() && wine_version()) {
        r->child->kill();
        GTEST_SKIP() << "Wine " << wine_version() << " has no console resize (" << resized.error().text() << ")";
    }
    ASSERT_TRUE(resized.ok()) << resized.error().text();
    EXPECT_TRUE(r->wait_for("SIZE=133x41")) << r->text;
    r->child->kill();
    EXPECT_TRUE(r->wait_end());
}

TEST(WinPty, TypedLinesReachTheProgram) {
    auto r = run(helper_command("echo"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_for("READY")) << r->text;
    r->input->write("hello\r");
    EXPECT_TRUE(r->wait_for("GOT:hello")) << r->text;
    r->input->write("quit\r");
    EXPECT_EQ(r->child->wait_for(deadline), 5);
    EXPECT_TRUE(r->wait_end());
    EXPECT_FALSE(r->input->failed());
}

TEST(WinPty, ExitCodeOfTheProgram) {
    auto r = run(cmd("exit 42"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->child->wait_for(deadline), 42);
    EXPECT_EQ(r->child->try_wait(), 42);
    EXPECT_TRUE(r->wait_end());
}

TEST(WinPty, KillEndsTheProgramAndTheOutput) {
    auto r = run(helper_command("sleep"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_for("READY")) << r->text;
    EXPECT_FALSE(r->child->try_wait().has_value());
    EXPECT_FALSE(r->child->wait_for(-1ms).has_value());  // a deadline already passed does not wait
    r->child->kill();
    auto code = r->child->wait_for(deadline);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    EXPECT_TRUE(r->wait_end());
    r->child->kill();  // a second kill of an ended program does nothing
}

TEST(WinPty, EndComesWhenTheProgramEndsThoughAnotherHoldsTheConsole) {
    auto r = run(helper_command("background"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_for("STARTED=")) << r->text;
    ASSERT_TRUE(r->wait_for(".", r->text.find("STARTED="))) << r->text;
    const DWORD job = static_cast<DWORD>(std::stoul(r->text.substr(r->text.find("STARTED=") + 8)));
    EXPECT_EQ(r->child->wait_for(deadline), 7);
    EXPECT_TRUE(r->wait_end()) << "the output stayed open while the other program runs";
    EXPECT_NE(r->text.find("READY"), std::string::npos) << "the other program was not on the console\n" << r->text;
    // Closing the console ends the programs still attached to it.
    const bool ended = eventually([&] { return process_ended(job); });
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, job)) {
        TerminateProcess(h, 1);
        CloseHandle(h);
    }
    EXPECT_TRUE(ended) << "the other program survived the console";
}

// Closing a pseudo-console never returns on some Windows 10 builds. The end of the output must
// come all the same once the shell has ended and the console has gone quiet, and what a program
// left on the console writes meanwhile (for longer than the quiet time) is read first.
TEST(WinPty, EndComesThoughClosingTheConsoleNeverReturns) {
    static HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    static std::atomic<int> closing{0};
    ASSERT_NE(release, nullptr);
    ResetEvent(release);
    closing = 0;
    set_console_closer_for_tests([](HPCON h) {
        ++closing;
        WaitForSingleObject(release, INFINITE);
        ClosePseudoConsole(h);
    });
    // After the console's pipes are gone: the close then returns.
    struct Release {
        ~Release() {
            SetEvent(release);
            set_console_closer_for_tests(nullptr);
        }
    } release_at_end;

    auto r = run(helper_command("leave"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->child->wait_for(deadline), 8);
    EXPECT_TRUE(r->wait_end()) << "no end while closing the console hangs\n" << r->text;
    EXPECT_EQ(closing.load(), 1) << "the console was not being closed";
    EXPECT_NE(r->text.find("TRICKLED"), std::string::npos) << "output after the shell's end was lost\n" << r->text;
}

// Until the close returns, the console may still write (a program left on it, the last frame),
// and on the systems whose close waits for that output to be read it never returns while the
// pipe is full and unread. So the pipe is read, and what comes is dropped, after the end that
// the quiet wait brought; the end itself still comes while the close is running.
TEST(WinPty, OutputWhileTheConsoleClosesIsReadAfterTheEnd) {
    static HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    static std::atomic<bool> closed{false};
    ASSERT_NE(release, nullptr);
    ResetEvent(release);
    closed = false;
    set_console_closer_for_tests([](HPCON h) {
        WaitForSingleObject(release, INFINITE);
        ClosePseudoConsole(h);
        closed = true;
    });
    struct Release {
        ~Release() {
            SetEvent(release);
            set_console_closer_for_tests(nullptr);
        }
    } release_at_end;

    const std::wstring go_name = L"korvix-pty-go-" + std::to_wstring(GetCurrentProcessId());
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, go_name.c_str());
    ASSERT_NE(go, nullptr);
    CommandSpec c = helper_command("abandon");
    c.set_env("KORVIX_PTY_GO", narrow(go_name));
    auto r = run(c);
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_for("STARTED=")) << r->text;
    ASSERT_TRUE(r->wait_for(".", r->text.find("STARTED="))) << r->text;
    const DWORD pid = static_cast<DWORD>(std::stoul(r->text.substr(r->text.find("STARTED=") + 8)));
    HANDLE flood = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    ASSERT_NE(flood, nullptr);
    EXPECT_EQ(r->child->wait_for(deadline), 7);
    EXPECT_TRUE(r->wait_end()) << "no end while the console is being closed\n" << r->text;

    // The pane has its end; its console and reader are still there, as until the view goes.
    SetEvent(go);
    const bool flooded = WaitForSingleObject(flood, static_cast<DWORD>(deadline / 1ms)) == WAIT_OBJECT_0;
    DWORD code = 0;
    GetExitCodeProcess(flood, &code);
    EXPECT_TRUE(flooded && code == 9) << "writing to the console blocked: its output was left unread (code " << code
                                      << ")";
    EXPECT_EQ(r->text.find("FLOOD"), std::string::npos) << "output after the end reached the pane";
    SetEvent(release);
    EXPECT_TRUE(eventually([] { return closed.load(); })) << "closing the console did not return";
    TerminateProcess(flood, 1);
    CloseHandle(flood);
    CloseHandle(go);
}

TEST(WinPty, DroppingTheChildHandleKillsTheProgram) {
    auto r = run(helper_command("sleep"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_for("READY"));
    const auto pid = static_cast<DWORD>(r->child->id());
    r->child.reset();
    EXPECT_TRUE(r->wait_end());
    EXPECT_TRUE(eventually([&] { return process_ended(pid); }));
}

// The reader and the writer block in the system while the program neither writes nor reads;
// dropping them must still return.
TEST(WinPty, DroppingBlockedReaderAndWriterReturns) {
    auto r = run(helper_command("sleep"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_TRUE(r->wait_for("READY"));
    r->input->write(std::string(1 << 20, 'x'));  // likely more than the console takes unread
    ASSERT_TRUE(eventually([&] { return r->input->pending_bytes() < (1u << 20); }));
    std::atomic<bool> dropped{false};
    std::thread dropper([&] {
        r->output.reset();
        r->input.reset();
        dropped = true;
    });
    const bool returned = eventually([&] { return dropped.load(); });
    r->child->kill();  // lets a stuck reader or writer go, so the thread can be joined
    dropper.join();
    EXPECT_TRUE(returned) << "a blocked read or write was not cancelled";
}

// A bare name is never looked for in the current folder (nor in this program's): cmd.exe comes
// from the system folder and other names from PATH, though copies of the test program wait
// under those names in the current folder.
TEST(WinPty, BareNamesAreNotSearchedInTheCurrentFolder) {
    testing::WinTempDir here("pty-current"), there("pty-path");
    for (const auto& [folder, name] : {std::pair{&here, "cmd.exe"}, std::pair{&here, "powershell.exe"},
                                       std::pair{&here, "korvix-probe.exe"}, std::pair{&there, "korvix-probe.exe"}})
        std::filesystem::copy_file(own_path(), folder->path / name);
    const auto back = std::filesystem::current_path();
    std::filesystem::current_path(here.path);
    struct Back {
        std::filesystem::path to;
        ~Back() { std::filesystem::current_path(to); }
    } back_at_end{back};
    const std::string path = environment_text("PATH").value_or("");

    wchar_t system[MAX_PATH];
    const std::string system_folder = narrow(std::wstring(system, GetSystemDirectoryW(system, MAX_PATH)));
    // The file a process was started from (asked while its handle is open, so also after its end).
    auto image_of = [](ChildProcess& child) {
        HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(child.id()));
        wchar_t image[4 * MAX_PATH];
        DWORD n = 4 * MAX_PATH;
        const bool ok = h && QueryFullProcessImageNameW(h, 0, image, &n);
        if (h) CloseHandle(h);
        return ok ? lower(narrow(std::wstring(image, n))) : std::string("(unknown)");
    };

    // The copies would report their arguments and end with 3.
    CommandSpec system_shell = cmd("exit 42");
    system_shell.set_env("KORVIX_PTY_HELPER", "args");
    auto shell = run(system_shell);
    ASSERT_TRUE(shell.ok()) << shell.error().text();
    EXPECT_EQ(shell->child->wait_for(deadline), 42) << shell->text;
    EXPECT_EQ(image_of(*shell->child), lower(system_folder + "\\cmd.exe"));
    EXPECT_TRUE(shell->wait_end());

    CommandSpec powershell{"PowerShell", {"-NoLogo", "-Command", "exit 42"}, {}, {}, {}};
    powershell.set_env("KORVIX_PTY_HELPER", "args");
    auto ps = run(powershell);
    ASSERT_TRUE(ps.ok()) << ps.error().text();
    EXPECT_EQ(image_of(*ps->child), lower(system_folder + "\\WindowsPowerShell\\v1.0\\powershell.exe"));
    ps->child->kill();

    CommandSpec probe{"korvix-probe", {}, {}, {}, {}};  // ".exe" is added, as Windows does
    probe.set_env("KORVIX_PTY_HELPER", "args");
    probe.set_env("PATH", narrow(there.path.wstring()) + ";" + path);
    auto on_path = run(probe, {40, 200});
    ASSERT_TRUE(on_path.ok()) << on_path.error().text();
    ASSERT_TRUE(on_path->wait_for("DONE")) << on_path->text;
    EXPECT_NE(find_report(on_path->text, "M:" + hex(lower(narrow((there.path / "korvix-probe.exe").wstring())))),
              std::string::npos)
        << on_path->text;
    EXPECT_EQ(on_path->child->wait_for(deadline), 3);

    probe.set_env("PATH", path);
    auto nowhere = run(probe);
    ASSERT_FALSE(nowhere.ok()) << "started the copy in the current folder";
    EXPECT_EQ(nowhere.error().text(),
              "could not start korvix-probe: not found in the system folder or on the search path");
}

TEST(WinPty, StartProblemsAreReportedAsErrors) {
    auto missing = run(CommandSpec{"korvix-no-such-program.exe", {}, {}, {}, {}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text().rfind("could not start korvix-no-such-program.exe: ", 0), 0u)
        << missing.error().text();

    auto folder = run(CommandSpec{"cmd.exe", {"/c", "exit"}, {}, {}, "C:\\korvix\\no\\such\\folder"});
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().text().rfind("could not start cmd.exe: ", 0), 0u) << folder.error().text();
}

}  // namespace
}  // namespace korvix::platform
