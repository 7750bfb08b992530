#pragma once
// A scratch folder per test, the digest of a text, waiting for a file, setting a variable of the
// environment, and a setup that records how it was started.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/detached.h"
#include "platform/paths.h"
#include "updater/digest.h"

#ifdef _WIN32
#include "platform/process_win_text.h"
#endif

namespace korvix::updater::testing {

inline std::string sha512_base64(std::string_view bytes) {
    Sha512 sha;
    sha.update(bytes);
    return sha.finish_base64();
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_file(const std::filesystem::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Polls until the file exists; false after the timeout.
inline bool wait_for_file(const std::filesystem::path& p, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::error_code ec;
    while (!std::filesystem::exists(p, ec)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class ScratchFolder {
public:
    ScratchFolder() {
#ifdef _WIN32
        // The temporary folder is the user's own here; a name taken already is skipped.
        const auto base = std::filesystem::temp_directory_path();
        static int serial = 0;
        for (int i = 0; i < 1000 && path_.empty(); ++i) {
            const auto p = base / ("korvix-updater-test-" + std::to_string(platform::current_process_id()) + "-" +
                                   std::to_string(serial++));
            std::error_code ec;
            if (std::filesystem::create_directory(p, ec)) path_ = p;
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "korvix-updater-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
#endif
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets the variable of this program's environment, or removes it when the value is null.
inline void set_environment(const char* name, const char* value) {
#ifdef _WIN32
    SetEnvironmentVariableW(platform::to_wide(name).c_str(), value ? platform::to_wide(value).c_str() : nullptr);
#else
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
#endif
}

// A shell script that records its arguments (one a line) and its /proc stat line, then the
// entries of its open files, each into a file beside the marker; the marker itself comes last.
inline std::string recording_setup_script(const std::filesystem::path& marker) {
    const std::string m = marker.string();
    return "#!/bin/sh\n"
           "ls -l /proc/$$/fd/ > '" +
           m +
           ".fds' 2>&1\n"
           "cat /proc/$$/stat > '" +
           m +
           ".stat'\n"
           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
           m +
           ".tmp'\n"
           "mv '" +
           m + ".tmp' '" + m + "'\n";
}

#ifdef _WIN32
// On Windows the setup is a copy of the test program itself. Started with this variable naming a
// marker file, it writes its arguments there (one a line) and ends before any test runs.
inline constexpr const char* kSetupMarkerVariable = "KORVIX_TEST_SETUP_MARKER";

inline bool record_arguments_when_started_as_setup() {
    std::wstring marker(32768, L'\0');
    const DWORD n = GetEnvironmentVariableW(platform::to_wide(kSetupMarkerVariable).c_str(), marker.data(),
                                            static_cast<DWORD>(marker.size()));
    if (n == 0 || n >= marker.size()) return false;
    marker.resize(n);
    std::string lines;
    for (int i = 1; i < __argc; ++i) lines += std::string(__argv[i]) + "\n";
    const std::filesystem::path done(marker), partial(marker + L".tmp");
    write_file(partial, lines);
    std::error_code ec;
    std::filesystem::rename(partial, done, ec);
    std::_Exit(0);
}

inline const bool started_as_setup = record_arguments_when_started_as_setup();
#endif

// The bytes of a setup that records its arguments (one a line) in the marker file: the shell
// script above, or on Windows this program (the marker named in the environment).
inline std::string recording_setup(const std::filesystem::path& marker) {
#ifdef _WIN32
    SetEnvironmentVariableW(platform::to_wide(kSetupMarkerVariable).c_str(), marker.wstring().c_str());
    auto self = platform::own_executable();
    return self ? read_file(*self) : std::string();
#else
    return recording_setup_script(marker);
#endif
}

}  // namespace korvix::updater::testing
