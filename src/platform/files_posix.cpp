#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace korvix::platform {
namespace {

Error errno_error(const std::string& what, int err) { return Error(std::strerror(err)).context(what); }

}  // namespace

Result<void> write_file_synced(const std::filesystem::path& path, std::string_view bytes) {
    const std::string what = "could not write " + path.string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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

Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errno_error("could not rename " + from.string() + " to " + to.string(), errno);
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
