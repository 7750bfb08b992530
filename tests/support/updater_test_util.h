#pragma once
// A scratch folder per test, the digest of a text, and waiting for a file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "updater/digest.h"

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
        std::string pattern = (std::filesystem::temp_directory_path() / "korvix-updater-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A shell script that records its arguments (one a line) and its /proc stat line, then the
// entries of its open files, each into a file beside the marker; the marker itself comes last.
inline std::string recording_setup_script(const std::filesystem::path& marker) {
    const std::string m = marker.string();
    return "#!/bin/sh\n"
           "ls -l /proc/$$/fd/ > '" + m + ".fds' 2>&1\n"
           "cat /proc/$$/stat > '" + m + ".stat'\n"
           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + m + ".tmp'\n"
           "mv '" + m + ".tmp' '" + m + "'\n";
}

}  // namespace korvix::updater::testing
