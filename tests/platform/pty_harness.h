#pragma once
// A program running in a real console with its output collected, for the console tests of
// every platform. Every wait polls against a generous deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/pty.h"
#include "platform/pty_stream.h"
#ifdef _WIN32
#include "platform/process_win_text.h"
#endif

namespace korvix::platform::pty_harness {

using namespace std::chrono_literals;
// Starting a process can take seconds on a loaded machine (and under Wine).
inline constexpr auto deadline = 30s;

struct Running {
    std::unique_ptr<PtyMaster> master;
    std::unique_ptr<ChildProcess> child;
    std::unique_ptr<PtyOutput> output;
    std::unique_ptr<PtyInput> input;
    std::string text;
    int ends = 0;

    // Collects output until `needle` appears after `from` (true) or the deadline passes.
    bool wait_for(const std::string& needle, size_t from = 0) {
        auto until = std::chrono::steady_clock::now() + deadline;
        while (text.find(needle, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            if (!pump(50ms)) return text.find(needle, from) != std::string::npos;
        }
        return true;
    }
    // Collects until the end of the output; false when it does not come in time.
    bool wait_end() {
        auto until = std::chrono::steady_clock::now() + deadline;
        while (ends == 0) {
            if (std::chrono::steady_clock::now() > until) return false;
            pump(50ms);
        }
        return true;
    }
    // One item; false once the end was seen.
    bool pump(std::chrono::milliseconds wait) {
        auto item = output->wait_pop(wait);
        if (!item) return ends == 0;
        if (item->end) {
            ++ends;
            return false;
        }
        EXPECT_EQ(ends, 0) << "a chunk after the end";
        EXPECT_GE(item->chunk.bytes.size(), 1u);
        EXPECT_LE(item->chunk.bytes.size(), 4096u);
        text.append(item->chunk.bytes.begin(), item->chunk.bytes.end());
        return true;
    }
};

// Opens a console, starts the command in it, and takes its reader and writer in the order the
// terminal session does.
inline Result<Running> run(CommandSpec cmd, PtySize size = {24, 80},
                           size_t queue_limit = PtyOutput::default_queue_limit) {
    auto pty = open_pty(size);
    if (!pty) return pty.error();
    auto child = pty->slave->spawn(cmd);
#ifdef _WIN32
    // Wine now and then fails a start on a new console with an internal error (seen once in
    // dozens of runs, never on the same start twice); that says nothing about the code tested.
    const std::string internal_error = ": " + win_error_text(ERROR_INTERNAL_ERROR);
    for (int again = 0; !child && again < 2 && child.error().text().ends_with(internal_error); ++again) {
        pty = open_pty(size);
        if (!pty) return pty.error();
        child = pty->slave->spawn(cmd);
    }
#endif
    if (!child) return child.error();
    pty->slave.reset();
    Running r;
    r.child = std::move(*child);
    auto reader = pty->master->clone_reader();
    if (!reader) return reader.error();
    auto writer = pty->master->take_writer();
    if (!writer) return writer.error();
    auto out = PtyOutput::start(std::move(*reader), {}, queue_limit);
    if (!out) return out.error();
    auto in = PtyInput::start(std::move(*writer));
    if (!in) return in.error();
    r.output = std::move(*out);
    r.input = std::move(*in);
    r.master = std::move(pty->master);
    return r;
}

inline bool eventually(const std::function<bool()>& what) {
    auto until = std::chrono::steady_clock::now() + deadline;
    while (!what()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

}  // namespace korvix::platform::pty_harness
