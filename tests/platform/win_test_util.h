#pragma once
// Shared pieces of the Windows platform tests: telling Wine from Windows, a private folder under
// the temporary folder, and the child program that records what it was given.
#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/detached.h"

namespace korvix::platform::testing {

// Wine's ntdll exports its version; Windows' does not. Services Wine lacks are skipped there
// (with the reason), never passed silently.
// Wine's version, or null on Windows.
inline const char* wine_version() {
    using Fn = const char*(__cdecl*)();
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto fn =
        ntdll ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version"))) : nullptr;
    return fn ? fn() : nullptr;
}
inline bool running_under_wine() { return wine_version() != nullptr; }

// A new folder under the temporary folder, removed with everything in it afterwards.
struct WinTempDir {
    std::filesystem::path path;
    explicit WinTempDir(const std::string& tag) {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("korvix-" + tag + "-" + std::to_string(current_process_id()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~WinTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

inline std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The child program (tests/platform/win_test_child.cpp) beside this test program.
inline std::filesystem::path test_child_program() {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(std::wstring(self, n)).parent_path() / KORVIX_TEST_CHILD;
}

// Waits for a file the child writes last (it renames its record into place when complete).
// The bound is for a child that never starts; it is not a measure of speed.
inline bool wait_for_file(const std::filesystem::path& p) {
    for (int i = 0; i < 1200; ++i) {
        if (std::filesystem::exists(p)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace korvix::platform::testing
#endif
