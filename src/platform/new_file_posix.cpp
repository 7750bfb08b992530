#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/new_file.h"

namespace korvix::platform {
namespace {

Error os_error(int err) { return Error(std::strerror(err)); }

class PosixNewFile final : public NewFile {
public:
    explicit PosixNewFile(int fd) : fd_(fd) {}
    ~PosixNewFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    Result<void> write(std::string_view bytes) override {
        if (fd_ < 0) return os_error(EBADF);
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return os_error(errno);
            if (n == 0) return os_error(EIO);
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return {};
    }
    Result<void> close() override {
        if (fd_ < 0) return {};
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) return os_error(errno);
        return {};
    }

private:
    int fd_;
};

}  // namespace

Result<void> create_new_private_folder_only(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) return os_error(errno);
    return {};
}

Result<std::unique_ptr<NewFile>> create_new_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) return os_error(errno);
    // The umask may have taken the owner's exec bit; the setup must be startable.
    if (::fchmod(fd, 0700) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return os_error(err);
    }
    return std::unique_ptr<NewFile>(std::make_unique<PosixNewFile>(fd));
}

}  // namespace korvix::platform
