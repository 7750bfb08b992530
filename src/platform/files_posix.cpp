#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/files.h"
#include "platform/files_temporary.h"
#include "util/fs_path.h"

namespace korvix::platform {
namespace {

Error errno_error(const std::string& what, int err) { return Error(std::strerror(err)).context(what); }

}  // namespace

Result<void> create_folders(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Error(std::strerror(ec.value()));
    return {};
}

namespace {

constexpr int kAttempts = 8;

// A file this call wrote, forced to disk and still open, under its temporary name.
struct Written {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    std::filesystem::path name;
    bool is(const std::filesystem::path& path) const {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
    }
};

// Writes the whole text to `w.fd` and forces it to disk; closes it on failure.
Result<void> write_all(Written& w, std::string_view bytes, const std::string& what) {
    auto fail = [&](int err) {
        ::close(w.fd);
        w.fd = -1;
        return errno_error(what, err);
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(w.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<size_t>(n);
    }
    struct stat st {};
    if (::fsync(w.fd) != 0 || ::fstat(w.fd, &st) != 0) return fail(errno);
    w.dev = st.st_dev;
    w.ino = st.st_ino;
    return {};
}

// The text in a new file under a fresh temporary name of `path`. Where the system allows it the
// file has no name at all until it is whole and on disk, so that its temporary name exists only
// for the moment between its link and the rename; `unnamed` turns false where it does not.
Result<Written> write_temporary(const std::filesystem::path& path, std::string_view bytes, bool& unnamed) {
    Written w;
#ifdef O_TMPFILE
    if (unnamed) {
        const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
        w.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (w.fd >= 0) {
            if (auto r = write_all(w, bytes, "could not write a new file in " + path_to_utf8(folder)); !r)
                return r.error();
            const std::string self = "/proc/self/fd/" + std::to_string(w.fd);
            for (int i = 0; i < kAttempts; ++i) {
                w.name = temporary_name(path);
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, w.name.c_str(), AT_SYMLINK_FOLLOW) == 0) return w;
                if (errno != EEXIST) break;
            }
            ::close(w.fd);
        }
        // No such files on this file system, or no /proc: files with a name from the start.
        unnamed = false;
    }
#else
    (void)unnamed;
#endif
    for (int i = 0;; ++i) {
        w.name = temporary_name(path);
        w.fd = ::open(w.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (w.fd >= 0) break;
        // A name taken already, by chance or by someone: another one.
        if (errno != EEXIST || i + 1 == kAttempts) return errno_error("could not write " + path_to_utf8(w.name), errno);
    }
    struct stat st {};
    if (::fstat(w.fd, &st) == 0) {
        w.dev = st.st_dev;
        w.ino = st.st_ino;
    }
    if (auto r = write_all(w, bytes, "could not write " + path_to_utf8(w.name)); !r) {
        // Part of a store (past a file-size limit, on a full disk) is of no use: it goes now,
        // unless something else has taken its name meanwhile.
        if (w.is(w.name)) ::unlink(w.name.c_str());
        return r.error();
    }
    return w;
}

}  // namespace

Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes, std::chrono::milliseconds) {
    remove_temporary_leftovers(path);
    // A rename goes by name, and anyone who may write to the folder may swap what has the
    // temporary name before the rename. So the file is checked to still have it before, and to
    // have the target's name after; when something else took its place, that is taken off the
    // target's name again and a new file is written.
    const std::string where = path_to_utf8(path);
    bool unnamed = true;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        auto w = write_temporary(path, bytes, unnamed);
        if (!w) return w.error();
        const int fd = w->fd;
        if (!w->is(w->name)) {
            ::close(fd);
            continue;
        }
        if (::rename(w->name.c_str(), path.c_str()) != 0) {
            const int err = errno;
            const bool still_ours = w->is(w->name);
            ::close(fd);
            if (!still_ours) continue;
            // The new text stays in the temporary file.
            return errno_error("could not rename " + path_to_utf8(w->name) + " to " + where, err);
        }
        if (!w->is(path)) {
            // What took the target's name is not the file written (a link swapped in at the
            // temporary name, say): it must not stay there, where the next save would follow it.
            ::unlink(path.c_str());
            ::close(fd);
            continue;
        }
        ::close(fd);
        // The rename is only durable once the folder entry is on disk.
        const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
        const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        return {};
    }
    return Error("its temporary file was taken away or replaced " + std::to_string(kAttempts) + " times")
        .context("could not replace " + where);
}

bool is_symbolic_link(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

Result<LinkStep> examine_name(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return LinkStep{};
        return Error(std::strerror(errno));
    }
    LinkStep step;
    if (S_ISREG(st.st_mode)) {
        step.kind = LinkStep::Kind::Regular;
    } else if (S_ISDIR(st.st_mode)) {
        step.kind = LinkStep::Kind::Folder;
    } else if (!S_ISLNK(st.st_mode)) {
        step.kind = LinkStep::Kind::Other;
    } else {
        step.kind = LinkStep::Kind::Link;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256), '\0');
        for (;;) {
            const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
            if (n < 0) return Error(std::strerror(errno));
            if (static_cast<size_t>(n) < target.size()) {
                target.resize(static_cast<size_t>(n));
                break;
            }
            target.resize(target.size() * 2);  // it grew since the lstat
        }
        step.target = target;
    }
    return step;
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

}  // namespace korvix::platform
