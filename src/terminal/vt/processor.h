#pragma once
// Feeds bytes to the emulator and holds output back during synchronized updates.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/vt/parser.h"
#include "terminal/vt/terminal.h"

namespace korvix::vt {

class Processor {
public:
    static constexpr size_t sync_buffer_max = 2 * 1024 * 1024;
    static constexpr std::chrono::milliseconds sync_timeout{150};

    void advance(Terminal& term, std::string_view bytes);
    // When held output must be shown even without the end mark.
    std::optional<std::chrono::steady_clock::time_point> sync_deadline() const;
    // Applies the held output now (the timeout expired).
    void flush_sync(Terminal& term);
    const Parser& parser() const { return parser_; }

private:
    void parse(Terminal& term, std::string_view bytes);

    Parser parser_;
    std::string sync_buf_;
    bool syncing_ = false;
    std::chrono::steady_clock::time_point sync_start_{};
};

}  // namespace korvix::vt
