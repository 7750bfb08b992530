/*
 * Moves console bytes across two threads. PtyOutput's thread reads into a deque bounded by byte
 * count, and the consumer pops chunks followed by one end marker. PtyInput's thread writes queued
 * blocks to the console in order. In each class one mutex guards the queue, the counters and
 * stopping_; condition variables wake the side that waits. Both objects come only from start(),
 * which launches the thread on a raw pointer; the destructor sets stopping_, cancels the blocked
 * I/O, notifies and joins, so the thread never outlives the object.
 */
#include "platform/pty_stream.h"

#include <system_error>

namespace korvix::platform {

PtyOutput::PtyOutput(std::unique_ptr<PtyReader> reader, std::function<void()> notify, size_t limit)
    : reader_(std::move(reader)), notify_(std::move(notify)), limit_(limit == 0 ? read_size : limit) {}

Result<std::unique_ptr<PtyOutput>> PtyOutput::start(std::unique_ptr<PtyReader> reader, std::function<void()> notify,
                                                    size_t queue_limit) {
    if (!reader) return Error("no console reader");
    std::unique_ptr<PtyOutput> out(new PtyOutput(std::move(reader), std::move(notify), queue_limit));
    try {
        // If thread creation throws, `out` is destroyed; the destructor finds thread_ not joinable
        // and skips the join.
        out->thread_ = std::thread([p = out.get()] { p->run(); });
    } catch (const std::system_error& e) {
        return Error(e.what()).context("could not start the console reader");
    }
    return out;
}

PtyOutput::~PtyOutput() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Cancelling after setting stopping_ makes a blocked read return, so run() sees the flag and
    // the join below can finish.
    reader_->cancel();
    space_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PtyOutput::run() {
    std::vector<char> buffer(read_size);
    for (;;) {
        auto got = reader_->read(buffer.data(), buffer.size());
        // A read error ends the output like the end of the stream.
        if (!got || *got == 0) break;
        bool wake = false;
        {
            std::unique_lock lock(mutex_);
            // The bound is checked before the push, so the queue may exceed it by one read. For
            // example, a limit of 4096 with 4000 queued admits 4096 more, giving 8096.
            space_.wait(lock, [&] { return stopping_ || bytes_ < limit_; });
            if (stopping_) break;
            // The callback fires only on the move from empty to non-empty, because the consumer
            // drains until pop() returns nothing.
            wake = queue_.empty();
            queue_.push_back(PtyChunk{std::vector<char>(buffer.begin(), buffer.begin() + static_cast<long>(*got))});
            bytes_ += *got;
        }
        items_.notify_all();
        if (wake && notify_) notify_();
    }
    bool stopping;
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        stopping = stopping_;
    }
    items_.notify_all();
    // On a stop, ended_ is still set but the callback is skipped, since the owner is being
    // destroyed.
    if (!stopping && notify_) notify_();
}

std::optional<PtyOutputItem> PtyOutput::take_locked() {
    if (!queue_.empty()) {
        PtyOutputItem item;
        item.chunk = std::move(queue_.front());
        queue_.pop_front();
        bytes_ -= item.chunk.bytes.size();
        return item;
    }
    // The end marker is handed out only once the queue is empty, and only once.
    if (ended_ && !end_taken_) {
        end_taken_ = true;
        PtyOutputItem item;
        item.end = true;
        return item;
    }
    return std::nullopt;
}

std::optional<PtyOutputItem> PtyOutput::pop() {
    std::optional<PtyOutputItem> item;
    {
        std::lock_guard lock(mutex_);
        item = take_locked();
    }
    // Only a popped chunk frees room, so only then is the waiting reader woken.
    if (item && !item->end) space_.notify_all();
    return item;
}

std::optional<PtyOutputItem> PtyOutput::wait_pop(std::chrono::milliseconds timeout) {
    std::optional<PtyOutputItem> item;
    {
        std::unique_lock lock(mutex_);
        // This predicate mirrors take_locked(); on timeout that call finds nothing and returns
        // nullopt.
        items_.wait_for(lock, timeout, [&] { return !queue_.empty() || (ended_ && !end_taken_); });
        item = take_locked();
    }
    if (item && !item->end) space_.notify_all();
    return item;
}

size_t PtyOutput::queued_bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

PtyInput::PtyInput(std::unique_ptr<PtyWriter> writer) : writer_(std::move(writer)) {}

Result<std::unique_ptr<PtyInput>> PtyInput::start(std::unique_ptr<PtyWriter> writer) {
    if (!writer) return Error("no console writer");
    std::unique_ptr<PtyInput> in(new PtyInput(std::move(writer)));
    try {
        in->thread_ = std::thread([p = in.get()] { p->run(); });
    } catch (const std::system_error& e) {
        return Error(e.what()).context("could not start the console writer");
    }
    return in;
}

PtyInput::~PtyInput() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    writer_->cancel();
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PtyInput::write(std::string_view bytes) { push(bytes, false); }

void PtyInput::write_reply(std::string_view bytes) { push(bytes, true); }

void PtyInput::push(std::string_view bytes, bool reply) {
    if (bytes.empty()) return;
    {
        std::lock_guard lock(mutex_);
        // After a write error or during destruction, bytes are dropped.
        if (failed_ || stopping_) return;
        if (reply) {
            // A reply is dropped whole: 65,500 bytes waiting plus a 100-byte reply exceeds 65,536,
            // so none of it is queued.
            if (reply_bytes_ + bytes.size() > reply_limit) return;
            reply_bytes_ += bytes.size();
        }
        queue_.push_back(Block{std::string(bytes), reply});
        bytes_ += bytes.size();
    }
    wake_.notify_one();
}

size_t PtyInput::pending_bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

bool PtyInput::failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

void PtyInput::run() {
    for (;;) {
        std::string block;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            // An answer taken for writing no longer counts against the bound of waiting ones.
            if (queue_.front().reply) reply_bytes_ -= queue_.front().bytes.size();
            block = std::move(queue_.front().bytes);
            queue_.pop_front();
        }
        size_t done = 0;
        bool error = false;
        while (done < block.size()) {
            auto put = writer_->write(block.data() + done, block.size() - done);
            if (!put) {
                error = true;
                break;
            }
            if (*put == 0) break;  // cancelled
            done += *put;
            std::lock_guard lock(mutex_);
            // bytes_ falls with each partial write, so pending_bytes() reflects progress within a
            // block.
            bytes_ -= *put;
        }
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (error) {
            failed_ = true;
            // After a failure, queued blocks are discarded and both counters reset; push() drops
            // everything from then on.
            queue_.clear();
            bytes_ = 0;
            reply_bytes_ = 0;
        }
    }
}

}  // namespace korvix::platform
