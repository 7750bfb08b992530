/*
 * Finds or makes a folder that only the current user can enter, and replaces files in it without a
 * reader ever seeing a partial file. private_runtime_folder tries the runtime folder, then the
 * cache folder, then a mkdtemp folder. Every candidate except the fresh mkdtemp one must pass
 * ensure_private_folder before it is returned. The mkdtemp path is kept in a mutex-guarded static,
 * so all callers in one process share it. write_private_file writes into a uniquely named sibling
 * and renames it over the target, so the finished file appears in one step.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/runtime.h"

namespace korvix::platform {
namespace {

Error os_error(std::string what, int err) { return Error(std::strerror(err)).context(std::move(what)); }

// Makes `dir` (mode 0700) unless it exists; then checks that it is a real folder of ours that
// nobody else can enter.
Result<void> ensure_private_folder(const std::string& dir) {
    // EEXIST is accepted so that a folder left by an earlier run goes on to the ownership and mode
    // checks instead of failing.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return os_error("could not create " + dir, errno);
    struct stat st {};
    // lstat rather than stat, so a symbolic link planted at this path is seen as a link and
    // refused by the folder test below.
    if (::lstat(dir.c_str(), &st) != 0) return os_error("could not inspect " + dir, errno);
    if (!S_ISDIR(st.st_mode)) return Error(dir + " is not a folder");
    if (st.st_uid != ::getuid()) return Error(dir + " belongs to another user");
    // Group or other bits are removed rather than refused; only a folder already proven to be ours
    // gets here.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return os_error("could not protect " + dir, errno);
    return {};
}

// A relative or empty value gives an empty string, which the callers treat the same as an unset
// variable.
std::string absolute_env(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

}  // namespace

Result<std::filesystem::path> private_runtime_folder() {
    std::string base = absolute_env("XDG_RUNTIME_DIR");
    if (!base.empty()) {
        if (auto ok = ensure_private_folder(base + "/korvix")) return std::filesystem::path(base + "/korvix");
    }
    base = absolute_env("XDG_CACHE_HOME");
    if (base.empty()) {
        std::string home = absolute_env("HOME");
        if (!home.empty()) base = home + "/.cache";
    }
    if (!base.empty()) {
        // The cache folder itself may already exist; either way only the korvix folder inside it
        // goes through the private-folder checks.
        if (::mkdir(base.c_str(), 0700) == 0 || errno == EEXIST) {
            if (auto ok = ensure_private_folder(base + "/korvix")) return std::filesystem::path(base + "/korvix");
        }
    }
    // One fresh folder per run, not one per shell.
    static std::mutex mutex;
    static std::string made;
    std::lock_guard lock(mutex);
    // A folder made earlier by this process is reused only while it still passes the checks;
    // otherwise a new one replaces it in `made`.
    if (!made.empty() && ensure_private_folder(made)) return std::filesystem::path(made);
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    // mkdtemp rewrites the six X characters in place, so after the call `pattern` holds the real
    // path that is stored and returned.
    std::string pattern = (ec ? std::string("/tmp") : tmp.string()) + "/korvix-XXXXXX";
    if (!::mkdtemp(pattern.data())) return os_error("could not create a private folder", errno);
    made = pattern;
    return std::filesystem::path(pattern);
}

Result<void> write_private_file(const std::filesystem::path& folder, const std::string& name,
                                std::string_view content) {
    static std::atomic<unsigned> counter{0};
    std::string target = (folder / name).string();
    // The pid and the atomic counter keep temporary names apart across processes and threads, e.g.
    // pid 4242 and counter 0 give "hook.sh.tmp4242-0".
    std::string temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // O_EXCL and O_NOFOLLOW make the open fail rather than reuse or follow anything already at the
    // temporary name.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return os_error("could not write " + target, errno);
    size_t done = 0;
    while (done < content.size()) {
        ssize_t w = ::write(fd, content.data() + done, content.size() - done);
        if (w < 0 && errno == EINTR) continue;
        // A zero-byte write is treated as an error too. errno is saved first because close and
        // unlink may change it.
        if (w <= 0) {
            int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return os_error("could not write " + target, err);
        }
        done += static_cast<size_t>(w);
    }
    // A failed close also aborts and removes the temporary file, so the target is never replaced
    // by a file whose writing reported an error.
    if (::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return os_error("could not write " + target, err);
    }
    return {};
}

}  // namespace korvix::platform
