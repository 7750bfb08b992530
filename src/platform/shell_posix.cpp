/*
 * Chooses the default shell by trying $SHELL, then the password entry, and falling back to
 * /bin/sh. A candidate is used only if it is an absolute path to an executable regular file.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/shell.h"

namespace korvix::platform {
namespace {

// stat follows links, so a link to an executable passes. Relative or empty paths fail before any
// system call.
bool is_executable_file(const std::string& path) {
    struct stat st {};
    return !path.empty() && path.front() == '/' && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string password_entry_shell() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it sets no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // On ERANGE the buffer doubles, 16384 to 32768 and so on, stopping once it reaches 1 MiB. Any
    // other failure leaves `found` null and yields an empty string, which is_executable_file
    // rejects.
    while (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found && found->pw_shell ? std::string(found->pw_shell) : std::string();
}

}  // namespace

std::string default_shell() {
    if (const char* env = std::getenv("SHELL"); env && is_executable_file(env)) return env;
    if (std::string pw = password_entry_shell(); is_executable_file(pw)) return pw;
    return "/bin/sh";
}

bool path_metadata_readable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace korvix::platform
