#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/files_temporary.h"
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

Result<void> create_folders(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder)
        if (auto r = create_folders(parent); !r) return r;
    if (CreateDirectoryW(folder.c_str(), nullptr)) return {};
    const DWORD code = GetLastError();
    attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};  // made meanwhile
    return Error(win_error_text(code));
}

Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes,
                          std::chrono::milliseconds held_for) {
    remove_temporary_leftovers(path);
    // Without sharing nobody else can open the file while it is written, nor rename or delete
    // it; and it is renamed through this handle, so the file written is the one that takes the
    // target's name, whatever happens to the temporary name meanwhile.
    constexpr int kAttempts = 8;
    std::filesystem::path tmp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 1; h == INVALID_HANDLE_VALUE; ++attempt) {
        tmp = temporary_name(path);
        // Never an existing file, and a link that appears in between is not followed.
        h = CreateFileW(tmp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) break;
        const DWORD code = GetLastError();
        // Something has that name already (a file, a read-only one, a folder): take another.
        const bool taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ||
                           (code == ERROR_ACCESS_DENIED && GetFileAttributesW(tmp.c_str()) != INVALID_FILE_ATTRIBUTES);
        if (!taken || attempt == kAttempts) return last_error("could not write " + path_to_utf8(tmp), code);
    }
    const std::string what = "could not write " + path_to_utf8(tmp);
    auto fail = [&h](Error e) {
        CloseHandle(h);
        return e;
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) return fail(last_error(what));
        done += written;
    }
    if (!FlushFileBuffers(h)) return fail(last_error(what));

    std::error_code ec;
    std::filesystem::path to = std::filesystem::absolute(path, ec);
    if (ec) to = path;
    const std::wstring& name = to.native();
    std::vector<unsigned char> info_bytes(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t), 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(info_bytes.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point give_up = Clock::now() + held_for;
    // Short at first: a scanner usually lets go within a few milliseconds.
    std::chrono::milliseconds pause(2);
    for (;;) {
        if (SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(info_bytes.size()))) break;
        const DWORD code = GetLastError();
        const Clock::time_point now = Clock::now();
        if (!held_by_another_program(code) || now >= give_up ||
            (code == ERROR_ACCESS_DENIED && denied_for_good(path))) {
            // The new text stays in the temporary file.
            return fail(last_error("could not rename " + path_to_utf8(tmp) + " to " + path_to_utf8(path), code));
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, give_up - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
    // The new name reaches the disk with the file's own metadata.
    FlushFileBuffers(h);
    CloseHandle(h);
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

bool is_symbolic_link(const std::filesystem::path& path) {
    auto step = examine_name(path);
    return step && step->kind == LinkStep::Kind::Link;
}

std::optional<std::filesystem::path> symbolic_link_target(const void* data, size_t size) {
    // The symbolic-link form of REPARSE_DATA_BUFFER: the tag, the length of what follows the
    // first 8 bytes, then the offsets and lengths (in bytes) of the substitute and print names
    // within the path buffer at byte 20, and the flags.
    const auto* bytes = static_cast<const unsigned char*>(data);
    auto u16 = [bytes](size_t at) { return static_cast<size_t>(bytes[at] | (bytes[at + 1] << 8)); };
    auto u32 = [bytes](size_t at) {
        return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
               (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
    };
    constexpr size_t kPaths = 20;
    if (size < kPaths || u32(0) != IO_REPARSE_TAG_SYMLINK) return std::nullopt;
    const size_t end = std::min(size, 8 + u16(4));
    if (end < kPaths) return std::nullopt;
    auto name_at = [&](size_t offset, size_t length) -> std::optional<std::wstring> {
        if (length % 2 || kPaths + offset + length > end) return std::nullopt;
        std::wstring out(length / 2, L'\0');
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<wchar_t>(u16(kPaths + offset + 2 * i));
        return out;
    };
    auto substitute = name_at(u16(8), u16(10));
    auto print = name_at(u16(12), u16(14));
    if (!substitute || !print) return std::nullopt;
    std::wstring target = substitute->empty() ? *print : *substitute;
    if (target.empty()) return std::nullopt;
    if (u32(16) & SYMLINK_FLAG_RELATIVE) return std::filesystem::path(target);
    // An absolute target is an NT path: "\??\C:\..." or "\??\UNC\server\share\..." for a
    // drive or a share, "\??\Volume{...}\..." for a volume without a letter.
    const std::wstring nt = L"\\??\\";
    if (target.rfind(nt, 0) == 0) {
        target.erase(0, nt.size());
        if (target.rfind(L"UNC\\", 0) == 0) return std::filesystem::path(L"\\" + target.substr(3));
        if (target.size() >= 2 && target[1] == L':') return std::filesystem::path(target);
        return std::filesystem::path(L"\\\\?\\" + target);
    }
    if (target[0] == L'\\') return std::filesystem::path(L"\\\\?\\GLOBALROOT" + target);
    return std::filesystem::path(target);
}

Result<LinkStep> examine_name(const std::filesystem::path& path) {
    // The attributes of a link are its own: it is not followed.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return LinkStep{};
        return Error(win_error_text(code));
    }
    LinkStep step;
    step.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? LinkStep::Kind::Folder
                : (attributes & FILE_ATTRIBUTE_DEVICE)    ? LinkStep::Kind::Other
                                                          : LinkStep::Kind::Regular;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return step;
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Error(win_error_text(GetLastError()));
    std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    const BOOL read = DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                                      static_cast<DWORD>(buffer.size()), &got, nullptr);
    const DWORD code = GetLastError();
    CloseHandle(h);
    if (!read) return Error(win_error_text(code));
    // Junctions, cloud placeholders, deduplicated files: what their attributes say.
    if (got < 4 || (buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) | (static_cast<DWORD>(buffer[3]) << 24)) !=
                       IO_REPARSE_TAG_SYMLINK)
        return step;
    auto target = symbolic_link_target(buffer.data(), got);
    if (!target) return Error("a symbolic link whose target cannot be read");
    step.kind = LinkStep::Kind::Link;
    step.target = std::move(*target);
    return step;
}

}  // namespace korvix::platform
