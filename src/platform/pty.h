#pragma once
// Pseudo-terminal layer: a console of a given size with one program started in it.
//
// POSIX: posix_openpt with the child in its own session; Windows: a pseudo-console.
// The objects below are handed to different threads: a reader goes to the output thread, a
// writer to the input thread, the master stays with the view for resizing, the child with the
// application state for killing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.h"

namespace korvix::platform {

struct PtySize {
    uint16_t rows = 24;
    uint16_t columns = 80;
};

// What to start: the program with its arguments (never run through a shell), the edits of the
// child's environment (applied to the program's own environment: removals first, then the sets
// in order) and the working folder (empty = inherit). A program named without a folder is
// looked up on the child's PATH; on Windows cmd and powershell come from the system folder,
// and neither this program's folder nor the current folder is searched.
struct CommandSpec {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env_set;
    std::vector<std::string> env_remove;
    std::string cwd;

    void set_env(std::string name, std::string value) {
        for (auto& kv : env_set) {
            if (kv.first == name) {
                kv.second = std::move(value);
                return;
            }
        }
        env_set.emplace_back(std::move(name), std::move(value));
    }
};

// Console output, read on a thread of its own.
class PtyReader {
public:
    virtual ~PtyReader() = default;
    // Blocks until bytes arrive and returns how many (at most `capacity`); 0 at the end of the
    // output (the program ended and its last output was read) or after cancel().
    virtual Result<size_t> read(char* buffer, size_t capacity) = 0;
    // Makes a blocked or later read return 0. Callable from any thread.
    virtual void cancel() = 0;
};

// Console input.
class PtyWriter {
public:
    virtual ~PtyWriter() = default;
    // Writes some of the bytes, blocking while the console is full; returns how many were
    // written (0 only after cancel()).
    virtual Result<size_t> write(const char* data, size_t size) = 0;
    // Makes a blocked or later write return at once. Callable from any thread.
    virtual void cancel() = 0;
};

// The program started in a console.
class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    virtual int64_t id() const = 0;
    // Ends the program and everything it started in its console; does not block. The process
    // is reaped in the background.
    virtual void kill() = 0;
    // The exit status once the program has ended, else nothing. Never blocks.
    virtual std::optional<int> try_wait() = 0;
    // Waits at most `timeout` for the end; the exit status, or nothing when still running.
    virtual std::optional<int> wait_for(std::chrono::milliseconds timeout) = 0;
};

// The console side that the program runs on; used once to start it.
class PtySlave {
public:
    virtual ~PtySlave() = default;
    virtual Result<std::unique_ptr<ChildProcess>> spawn(const CommandSpec& command) = 0;
};

// The program's side of the console.
class PtyMaster {
public:
    virtual ~PtyMaster() = default;
    virtual Result<void> resize(PtySize size) = 0;
    // A reader of the console output. A reader cloned after the spawn also learns when the
    // child ends, so a background job that keeps the console open does not hide the end.
    virtual Result<std::unique_ptr<PtyReader>> clone_reader() = 0;
    // The writer of the console input; only one.
    virtual Result<std::unique_ptr<PtyWriter>> take_writer() = 0;
};

struct PtyPair {
    std::unique_ptr<PtyMaster> master;
    std::unique_ptr<PtySlave> slave;
};

Result<PtyPair> open_pty(PtySize size);

}  // namespace korvix::platform
