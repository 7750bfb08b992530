/*
 * Drives the Parser over a Terminal. When a pause leaves synchronized-update mode on, every later
 * byte is appended to sync_buf_ instead of being parsed. The held bytes are replayed through parse
 * in one go once the reset sequence sync_end appears, the buffer reaches sync_buffer_max, or
 * flush_sync is called after sync_deadline.
 */
#include "terminal/vt/processor.h"

namespace korvix::vt {
namespace {
constexpr std::string_view sync_end = "\x1b[?2026l";
}

void Processor::parse(Terminal& term, std::string_view bytes) {
    while (!bytes.empty()) {
        if (syncing_) {
            const size_t old = sync_buf_.size();
            sync_buf_.append(bytes);
            bytes = {};
            // The search starts sync_end.size() - 1 bytes before the new data so an end mark split
            // across calls is found; with 100 bytes held it starts at 93.
            const size_t from = old >= sync_end.size() ? old - (sync_end.size() - 1) : 0;
            if (sync_buf_.find(sync_end, from) != std::string::npos || sync_buf_.size() >= sync_buffer_max) {
                std::string held = std::move(sync_buf_);
                sync_buf_.clear();
                syncing_ = false;
                parse(term, held);
            }
            return;
        }
        size_t n = parser_.advance(term, bytes);
        bytes.remove_prefix(n);
        if (term.pause_requested()) {
            term.clear_pause();
            if (term.modes().sync_update) {
                syncing_ = true;
                sync_start_ = std::chrono::steady_clock::now();
            }
        }
    }
}

void Processor::advance(Terminal& term, std::string_view bytes) { parse(term, bytes); }

std::optional<std::chrono::steady_clock::time_point> Processor::sync_deadline() const {
    if (!syncing_) return std::nullopt;
    return sync_start_ + sync_timeout;
}

void Processor::flush_sync(Terminal& term) {
    if (!syncing_) return;
    std::string held = std::move(sync_buf_);
    sync_buf_.clear();
    syncing_ = false;
    parse(term, held);
}

}  // namespace korvix::vt
