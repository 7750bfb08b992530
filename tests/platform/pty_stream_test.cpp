// The reader and writer threads, over scripted console ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/pty_stream.h"

namespace korvix::platform {
namespace {

using namespace std::chrono_literals;

// Gives `total` bytes (numbered 0, 1, 2 ... mod 251) in reads of `piece` bytes, then the end or
// an error; `total` < 0 never ends.
class ScriptedReader final : public PtyReader {
public:
    ScriptedReader(long total, size_t piece, bool error_at_end, std::atomic<long>* reads)
        : left_(total), piece_(piece), error_(error_at_end), reads_(reads) {}
    Result<size_t> read(char* buffer, size_t capacity) override {
        if (cancelled_) return size_t{0};
        if (left_ == 0) {
            if (error_) return Error("broken");
            return size_t{0};
        }
        size_t n = std::min(capacity, piece_);
        if (left_ > 0) n = std::min(n, static_cast<size_t>(left_));
        for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(next_++ % 251);
        if (left_ > 0) left_ -= static_cast<long>(n);
        ++*reads_;
        return n;
    }
    void cancel() override { cancelled_ = true; }

private:
    long left_;
    size_t piece_;
    bool error_;
    std::atomic<long>* reads_;
    std::atomic<bool> cancelled_{false};
    unsigned next_ = 0;
};

TEST(PtyOutput, ChunksInOrderThenOneEndAndTheConsumerIsWoken) {
    for (bool error_at_end : {false, true}) {
        std::atomic<long> reads{0};
        std::atomic<int> notified{0};
        auto out =
            PtyOutput::start(std::make_unique<ScriptedReader>(100000, 5000, error_at_end, &reads), [&] { ++notified; });
        ASSERT_TRUE(out.ok());
        std::string all;
        int ends = 0;
        auto until = std::chrono::steady_clock::now() + 10s;
        while (ends == 0 && std::chrono::steady_clock::now() < until) {
            auto item = (*out)->wait_pop(50ms);
            if (!item) continue;
            if (item->end) {
                ++ends;
                continue;
            }
            EXPECT_LE(item->chunk.bytes.size(), PtyOutput::read_size);
            all.append(item->chunk.bytes.begin(), item->chunk.bytes.end());
        }
        EXPECT_EQ(ends, 1);
        ASSERT_EQ(all.size(), 100000u);
        for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(static_cast<unsigned char>(all[i]), i % 251) << i;
        EXPECT_FALSE((*out)->pop().has_value());  // the end is given once
        EXPECT_GE(notified.load(), 2);            // data, and the end
    }
}

TEST(PtyOutput, NotifiesWhenTheQueueStopsBeingEmpty) {
    std::atomic<long> reads{0};
    std::atomic<int> notified{0};
    auto out = PtyOutput::start(std::make_unique<ScriptedReader>(3 * 4096, 4096, false, &reads), [&] { ++notified; });
    ASSERT_TRUE(out.ok());
    // Not popping: three chunks arrive into a queue that was empty only once, then the end.
    auto until = std::chrono::steady_clock::now() + 10s;
    while ((notified.load() < 2 || (*out)->queued_bytes() < 3u * 4096) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ((*out)->queued_bytes(), 3u * 4096);
    out->reset();  // joins the reader: no notification can still be on its way
    EXPECT_EQ(notified.load(), 2);
}

TEST(PtyOutput, TheQueueIsBoundedAndTheReaderWaits) {
    std::atomic<long> reads{0};
    constexpr size_t limit = 64 * 1024;
    auto out = PtyOutput::start(std::make_unique<ScriptedReader>(-1, 4096, false, &reads), {}, limit);
    ASSERT_TRUE(out.ok());
    auto until = std::chrono::steady_clock::now() + 10s;
    while ((*out)->queued_bytes() < limit && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_GE((*out)->queued_bytes(), limit);
    // An endless producer against a consumer that stopped: the reader is held at the limit.
    std::this_thread::sleep_for(50ms);
    EXPECT_LE((*out)->queued_bytes(), limit + PtyOutput::read_size);
    EXPECT_LE(reads.load(), static_cast<long>(limit / 4096 + 2));
    // Taking some lets it go on.
    long before = reads.load();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE((*out)->pop().has_value());
    until = std::chrono::steady_clock::now() + 10s;
    while (reads.load() == before && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    EXPECT_GT(reads.load(), before);
    out->reset();  // a reader waiting for room must not hold the destructor
}

// Accepts at most `piece` bytes per write and keeps them.
class RecordingWriter final : public PtyWriter {
public:
    RecordingWriter(std::string* sink, std::mutex* m, size_t piece, size_t fail_after)
        : sink_(sink), m_(m), piece_(piece), fail_after_(fail_after) {}
    Result<size_t> write(const char* data, size_t size) override {
        std::lock_guard lock(*m_);
        if (sink_->size() >= fail_after_) return Error("gone");
        size_t n = std::min(size, piece_);
        sink_->append(data, n);
        return n;
    }
    void cancel() override {}

private:
    std::string* sink_;
    std::mutex* m_;
    size_t piece_;
    size_t fail_after_;
};

TEST(PtyInput, WritesEverythingInOrder) {
    std::string sink;
    std::mutex m;
    auto in = PtyInput::start(std::make_unique<RecordingWriter>(&sink, &m, 7, SIZE_MAX));
    ASSERT_TRUE(in.ok());
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        std::string piece = "<";
        piece += std::to_string(i) + ">";
        (*in)->write(piece);
        expected += piece;
    }
    auto until = std::chrono::steady_clock::now() + 10s;
    while ((*in)->pending_bytes() > 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    std::lock_guard lock(m);
    EXPECT_EQ(sink, expected);
}

TEST(PtyInput, AfterAWriteErrorFurtherBytesAreDropped) {
    std::string sink;
    std::mutex m;
    auto in = PtyInput::start(std::make_unique<RecordingWriter>(&sink, &m, 100, 10));
    ASSERT_TRUE(in.ok());
    (*in)->write(std::string(50, 'a'));
    (*in)->write(std::string(50, 'b'));
    auto until = std::chrono::steady_clock::now() + 10s;
    while (!(*in)->failed() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE((*in)->failed());
    (*in)->write("later");
    EXPECT_EQ((*in)->pending_bytes(), 0u);
}

// A console whose program never reads: every write blocks until cancelled.
class StuckWriter final : public PtyWriter {
public:
    Result<size_t> write(const char*, size_t) override {
        std::unique_lock lock(m_);
        ++writes_;
        cv_.wait(lock, [&] { return cancelled_; });
        return size_t{0};
    }
    void cancel() override {
        std::lock_guard lock(m_);
        cancelled_ = true;
        cv_.notify_all();
    }
    int writes() {
        std::lock_guard lock(m_);
        return writes_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool cancelled_ = false;
    int writes_ = 0;
};

// `cat` of megabytes of device-attribute queries at a program that reads nothing: the answers that
// wait stay within the bound, and what the user types is still queued whole.
TEST(PtyInput, AnswersWaitingForAProgramThatDoesNotReadAreBounded) {
    auto writer = std::make_unique<StuckWriter>();
    StuckWriter* stuck = writer.get();
    auto in = PtyInput::start(std::move(writer));
    ASSERT_TRUE(in.ok());
    const std::string answer = "\x1b[?62;22c";
    (*in)->write_reply(answer);
    auto until = std::chrono::steady_clock::now() + 10s;
    while (stuck->writes() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(stuck->writes(), 1);  // the first answer is held by the blocked write
    for (size_t sent = 0; sent < (size_t{30} << 20); sent += answer.size()) (*in)->write_reply(answer);
    const size_t waiting = (*in)->pending_bytes();
    EXPECT_LE(waiting, PtyInput::reply_limit + answer.size());
    EXPECT_GE(waiting, PtyInput::reply_limit - answer.size());
    const std::string typed(100000, 'x');
    (*in)->write(typed);
    EXPECT_EQ((*in)->pending_bytes(), waiting + typed.size());
    (*in)->write_reply(answer);
    EXPECT_EQ((*in)->pending_bytes(), waiting + typed.size());
}

}  // namespace
}  // namespace korvix::platform
