#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "util/fs_path.h"

namespace korvix::platform {
namespace {

Error errno_error(const std::string& what, int err) { return Error(std::strerror(err)).context(what); }

}  // namespace

Result<void> write_temporary_file(const std::filesystem::path& path, std::string_view bytes) {
    const std::string what = "could not write " + path_to_utf8(path);
    // A stale one from a failed save, or whatever someone put there: unlink takes the name only.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno_error(what, errno);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno_error(what, errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return errno_error(what, err);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return errno_error(what, err);
    }
    if (::close(fd) != 0) return errno_error(what, errno);
    return {};
}

FileRead read_regular_file(const std::filesystem::path& path, uint64_t limit) {
    FileRead out;
    // Examined before it is opened: opening a device can already do something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        out.error = std::strerror(errno);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.status = FileRead::Status::NotRegular;
        return out;
    }
    // Non-blocking, in case something else has taken the name since: a FIFO opens at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        out.error = std::strerror(errno);
        return out;
    }
    auto done = [fd, &out](FileRead::Status status, int err = 0) {
        ::close(fd);
        out.status = status;
        if (err) out.error = std::strerror(err);
        if (status != FileRead::Status::Read) out.bytes.clear();
        return out;
    };
    if (::fstat(fd, &st) != 0) return done(FileRead::Status::Failed, errno);
    if (!S_ISREG(st.st_mode)) return done(FileRead::Status::NotRegular);
    if (static_cast<uint64_t>(st.st_size) > limit) return done(FileRead::Status::TooLarge);
    out.bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done(FileRead::Status::Failed, errno);
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (out.bytes.size() + static_cast<size_t>(n) > limit) return done(FileRead::Status::TooLarge);
        out.bytes.append(buffer, static_cast<size_t>(n));
    }
    return done(FileRead::Status::Read);
}

Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                          std::chrono::milliseconds) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errno_error("could not rename " + path_to_utf8(from) + " to " + path_to_utf8(to), errno);
    // The rename is only durable once the folder entry is on disk.
    const auto dir = to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

}  // namespace korvix::platform
