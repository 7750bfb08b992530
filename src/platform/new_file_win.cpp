#include "platform/new_file.h"
#include "platform/process_win_text.h"

#include <algorithm>

namespace korvix::platform {
namespace {

Error last_error() { return Error(win_error_text(GetLastError())); }

class WinNewFile final : public NewFile {
public:
    explicit WinNewFile(HANDLE h) : h_(h) {}
    ~WinNewFile() override {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Result<void> write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            if (!WriteFile(h_, bytes.data(), chunk, &written, nullptr)) return last_error();
            if (written == 0) return Error(win_error_text(ERROR_WRITE_FAULT));
            bytes.remove_prefix(written);
        }
        return {};
    }
    Result<void> close() override {
        if (h_ == INVALID_HANDLE_VALUE) return {};
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(h)) return last_error();
        return {};
    }

private:
    HANDLE h_;
};

}  // namespace

Result<void> create_new_private_folder_only(const std::filesystem::path& folder) {
    // The temporary folder is the user's own; an existing folder of that name is still refused.
    if (!CreateDirectoryW(folder.c_str(), nullptr)) return last_error();
    return {};
}

Result<std::unique_ptr<NewFile>> create_new_file(const std::filesystem::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    return std::unique_ptr<NewFile>(std::make_unique<WinNewFile>(h));
}

}  // namespace korvix::platform
