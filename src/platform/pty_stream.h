#pragma once
// The two threads that move bytes between a console and the UI thread.
//
// PtyOutput reads the console on a thread of its own (reads of at most 4096 bytes) into a
// bounded queue: when the UI thread falls behind, the reader waits instead of letting memory
// grow. The consumer pops chunks in order and then exactly one end marker.
//
// PtyInput writes to the console from a thread of its own, in order; write() only queues, so a
// program that stops reading never blocks the caller. Answers to the program's own queries queue
// in the same order but are bounded: a program that floods queries without reading its input
// must not grow memory, nor have the answers typed into the shell long after.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/pty.h"
#include "util/result.h"

namespace korvix::platform {

// The bytes of one console read (1 to 4096 bytes).
struct PtyChunk {
    std::vector<char> bytes;
};

// One item for the consumer: a chunk, or the end of the output (delivered once, last).
struct PtyOutputItem {
    bool end = false;
    PtyChunk chunk;
};

class PtyOutput {
public:
    static constexpr size_t read_size = 4096;
    static constexpr size_t default_queue_limit = size_t{4} << 20;

    // `notify` runs on the reader thread when the queue goes from empty to non-empty and once
    // at the end; it must not block (post to the consumer's thread and return). The consumer
    // then pops until pop() gives nothing.
    static Result<std::unique_ptr<PtyOutput>> start(std::unique_ptr<PtyReader> reader,
                                                    std::function<void()> notify = {},
                                                    size_t queue_limit = default_queue_limit);
    // Stops the reader and waits for its thread.
    ~PtyOutput();
    PtyOutput(const PtyOutput&) = delete;
    PtyOutput& operator=(const PtyOutput&) = delete;

    // The next item without waiting, or nothing (queue empty, or the end was already taken).
    std::optional<PtyOutputItem> pop();
    // Waits at most `timeout` for the next item.
    std::optional<PtyOutputItem> wait_pop(std::chrono::milliseconds timeout);
    // Bytes waiting in the queue.
    size_t queued_bytes() const;

private:
    PtyOutput(std::unique_ptr<PtyReader> reader, std::function<void()> notify, size_t limit);
    void run();
    std::optional<PtyOutputItem> take_locked();

    std::unique_ptr<PtyReader> reader_;
    std::function<void()> notify_;
    size_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable space_;  // the reader waits here while the queue is full
    std::condition_variable items_;  // wait_pop waits here
    std::deque<PtyChunk> queue_;
    size_t bytes_ = 0;
    bool ended_ = false;      // the reader pushed the end
    bool end_taken_ = false;  // the consumer took it
    bool stopping_ = false;
    std::thread thread_;
};

class PtyInput {
public:
    // Answers waiting beyond this many bytes make further answers be dropped.
    static constexpr size_t reply_limit = 64 * 1024;

    static Result<std::unique_ptr<PtyInput>> start(std::unique_ptr<PtyWriter> writer);
    // Drops what was not written yet and waits for the writer thread.
    ~PtyInput();
    PtyInput(const PtyInput&) = delete;
    PtyInput& operator=(const PtyInput&) = delete;

    // Queues the bytes; never waits for the console. After a write error the console is gone
    // and further bytes are dropped.
    void write(std::string_view bytes);
    // Queues an answer to a query of the program (device attributes, cursor position, colours)
    // unless reply_limit bytes of answers already wait; then it is dropped whole, silently.
    void write_reply(std::string_view bytes);
    // Bytes queued and not yet written.
    size_t pending_bytes() const;
    // True once a write to the console failed.
    bool failed() const;

private:
    explicit PtyInput(std::unique_ptr<PtyWriter> writer);
    void run();

    std::unique_ptr<PtyWriter> writer_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    struct Block {
        std::string bytes;
        bool reply = false;
    };
    void push(std::string_view bytes, bool reply);

    std::deque<Block> queue_;
    size_t bytes_ = 0;
    size_t reply_bytes_ = 0;  // of the answers still in the queue
    bool failed_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace korvix::platform
