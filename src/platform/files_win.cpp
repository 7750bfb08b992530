#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/process_win_text.h"
#include "util/fs_path.h"

namespace korvix::platform {
namespace {

Error last_error(const std::string& what, DWORD code = GetLastError()) {
    return Error(win_error_text(code)).context(what);
}

// The failures of a move that another program's open handle causes, and that end when it lets go.
bool held_by_another_program(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
}

// Access is denied for good to a folder or a read-only file: waiting would change nothing.
bool denied_for_good(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

}  // namespace

Result<void> write_temporary_file(const std::filesystem::path& path, std::string_view bytes) {
    const std::string what = "could not write " + path_to_utf8(path);
    // A stale one from a failed save, or whatever someone put there: a link is deleted itself.
    if (!DeleteFileW(path.c_str())) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return last_error(what);
    }
    // Never an existing file, and a link that appears in between is not followed.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error(what);
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) {
            Error e = last_error(what);
            CloseHandle(h);
            return e;
        }
        done += written;
    }
    if (!FlushFileBuffers(h)) {
        Error e = last_error(what);
        CloseHandle(h);
        return e;
    }
    if (!CloseHandle(h)) return last_error(what);
    return {};
}

FileRead read_regular_file(const std::filesystem::path& path, uint64_t limit) {
    FileRead out;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        out.error = win_error_text(GetLastError());
        return out;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        out.status = FileRead::Status::NotRegular;
        return out;
    }
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        out.error = win_error_text(GetLastError());
        return out;
    }
    auto done = [h, &out](FileRead::Status status) {
        CloseHandle(h);
        out.status = status;
        if (status != FileRead::Status::Read) out.bytes.clear();
        return out;
    };
    // A name can lead to a pipe or a console as well as to a file on a disk.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return done(FileRead::Status::NotRegular);
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > limit) return done(FileRead::Status::TooLarge);
    out.bytes.reserve(static_cast<size_t>(size));
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
            out.error = win_error_text(GetLastError());
            return done(FileRead::Status::Failed);
        }
        if (got == 0) break;
        if (out.bytes.size() + got > limit) return done(FileRead::Status::TooLarge);
        out.bytes.append(buffer, got);
    }
    return done(FileRead::Status::Read);
}

Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                          std::chrono::milliseconds held_for) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point give_up = Clock::now() + held_for;
    // Short at first: a scanner usually lets go within a few milliseconds.
    std::chrono::milliseconds pause(2);
    for (;;) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
        const DWORD code = GetLastError();
        const Clock::time_point now = Clock::now();
        if (!held_by_another_program(code) || now >= give_up || (code == ERROR_ACCESS_DENIED && denied_for_good(to)))
            return last_error("could not rename " + path_to_utf8(from) + " to " + path_to_utf8(to), code);
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, give_up - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

}  // namespace korvix::platform
