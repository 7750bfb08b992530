#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>

#include "platform/detached.h"

extern char** environ;

namespace korvix::platform {
namespace {

// Frees the spawn attributes and file actions on every path out.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    bool attr_ok = false;
    bool actions_ok = false;
    ~SpawnSetup() {
        if (attr_ok) posix_spawnattr_destroy(&attr);
        if (actions_ok) posix_spawn_file_actions_destroy(&actions);
    }
};

}  // namespace

Result<void> start_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
    const std::string path = program.string();
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    SpawnSetup s;
    if (int rc = posix_spawnattr_init(&s.attr); rc != 0) return Error(std::strerror(rc));
    s.attr_ok = true;
    if (int rc = posix_spawn_file_actions_init(&s.actions); rc != 0) return Error(std::strerror(rc));
    s.actions_ok = true;
    // Every signal back to its default (this program ignores SIGPIPE and catches SIGXFSZ) and none
    // blocked.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&s.attr, &all);
    posix_spawnattr_setsigmask(&s.attr, &none);
    const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (int rc = posix_spawnattr_setflags(&s.attr, flags); rc != 0) return Error(std::strerror(rc));
    // Terminal masters, sockets and pipes of ours stay here.
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&s.actions, 3); rc != 0) return Error(std::strerror(rc));

    pid_t pid = 0;
    // glibc reports exec failures (missing file, no permission, not a program) here.
    if (int rc = posix_spawn(&pid, path.c_str(), &s.actions, &s.attr, argv.data(), environ); rc != 0)
        return Error(std::strerror(rc));
    // No wait: this program quits next, and init reaps the setup.
    return {};
}

uint64_t current_process_id() { return static_cast<uint64_t>(::getpid()); }

}  // namespace korvix::platform
