#pragma once
// Installing a found update: download the setup into a new private folder, check its SHA-512
// digest, start it. Blocking; runs on the background pool.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "state/update_status.h"
#include "util/result.h"

namespace korvix::updater {

// Only a copy that its setup installed updates itself; the setup leaves this file beside it.
inline constexpr std::string_view kUninstallerName = "Uninstall.exe";
// Where a copy that cannot update itself sends the user (the .example host until a real one).
inline constexpr std::string_view kDownloadPageUrl = "https://korvix.example/download";
// A download that moves less than 1 byte per second for this long has stalled and fails.
inline constexpr std::chrono::seconds kStallLimit{120};
inline constexpr size_t kDownloadBufferBytes = 65536;
// Far above any setup, yet a server that never stops sending cannot fill the disk.
inline constexpr uint64_t kDownloadLimitBytes = uint64_t{1} << 30;

inline constexpr std::string_view kChecksumMismatch =
    "the downloaded update does not match its checksum, so it was not installed";
inline constexpr std::string_view kNotInstalledBySetup =
    "this copy of korvix was not installed with the setup, so it cannot update itself: download the new setup";

// The download's percent (0..100), written by the download and read by the progress poll.
using ProgressCell = std::atomic<uint8_t>;

struct InstallOptions {
    // The temporary folder; the system's when empty.
    std::optional<std::filesystem::path> temp_folder;
    std::chrono::seconds stall_limit = kStallLimit;
    uint64_t download_limit = kDownloadLimitBytes;
    // The running program's file; the platform's answer when empty.
    std::function<Result<std::filesystem::path>()> own_program;
};

// "korvix-update-<pid>-<nanoseconds since 1970>".
std::string download_folder_name(uint64_t pid, int64_t unix_ns);

// Downloads the update's file into a new folder under the temporary folder and checks it against
// the digest; the verified file's path. A file that fails, grows past the download limit or does
// not match is deleted. Setting `cancelled` ends the download early.
Result<std::filesystem::path> download_update(const UpdateInfo& info, ProgressCell& progress,
                                              const InstallOptions& options = {},
                                              const std::atomic<bool>* cancelled = nullptr);

// Whether the program file at the path sits beside a regular file "Uninstall.exe" (links followed).
bool installed_by_setup(const std::filesystem::path& program);

// The same for the running program (false when its own path cannot be learnt).
bool running_copy_installed_by_setup(const InstallOptions& options = {});

// Starts the setup with "/S" and "/UPDATE", detached, when the program is still an installed copy.
Result<void> start_setup(const std::filesystem::path& setup, const std::filesystem::path& own_program);

// The whole install: download, check, start. Nothing is started after any error, nor once
// `cancelled` is set.
Result<void> install_update(const UpdateInfo& info, ProgressCell& progress, const InstallOptions& options = {},
                            const std::atomic<bool>* cancelled = nullptr);

}  // namespace korvix::updater
