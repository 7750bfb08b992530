/*
 * Implements the core of one terminal: the event queue towards the view, the translation of
 * emulator notifications into queue events, the parsing of working-folder reports and the locked
 * wrapper around the emulator. Raw output enters through process_output. It first passes through
 * OscScanner, without the lock, to update cwd_. Then, under mutex_, the processor advances term_
 * over the same bytes, and any replies the emulator produced are handed to the reply writer after
 * the lock is released. Emulator notifications reach the shared TerminalEventQueue through
 * EventProxy, and the view drains them. Most other methods take mutex_ around a single term_ call.
 */
#include "terminal/terminal.h"

#include <cstring>

#include "util/utf8.h"

namespace korvix {

// ---------------------------------------------------------------- events

bool TerminalEventQueue::send(TerminalEvent ev) {
    // The lock lets several producers push at once; once the queue is closed the event is dropped
    // and false is returned.
    std::lock_guard lock(m_);
    if (closed_) return false;
    q_.push_back(std::move(ev));
    return true;
}

std::vector<TerminalEvent> TerminalEventQueue::drain() {
    std::lock_guard lock(m_);
    // All waiting events are moved out in one batch under the lock and the queue is cleared, so
    // each event is handed out once; an empty queue gives an empty vector.
    std::vector<TerminalEvent> out(std::make_move_iterator(q_.begin()), std::make_move_iterator(q_.end()));
    q_.clear();
    return out;
}

void TerminalEventQueue::close() {
    std::lock_guard lock(m_);
    closed_ = true;
    // Events still waiting are thrown away too, so a drain after close returns nothing.
    q_.clear();
}

bool TerminalEventQueue::closed() const {
    std::lock_guard lock(m_);
    return closed_;
}

void EventProxy::send_event(const vt::EmulatorEvent& event) {
    // Without a queue every notification is ignored.
    if (!sender_) return;
    TerminalEvent ev;
    switch (event.kind) {
        case vt::EmulatorEvent::Bell: ev.kind = TerminalEventKind::Bell; break;
        case vt::EmulatorEvent::Title:
            ev.kind = TerminalEventKind::Title;
            ev.text = event.text;
            break;
        case vt::EmulatorEvent::ClipboardStore:
            ev.kind = TerminalEventKind::ClipboardStore;
            ev.text = event.text;
            break;
        case vt::EmulatorEvent::ClipboardLoad: ev.kind = TerminalEventKind::ClipboardLoad; break;
    }
    sender_->send(std::move(ev));  // a closed queue drops it
}

// ---------------------------------------------------------------- folder reports

namespace {

// Returns -1 for a non-hex character, which makes the caller keep a '%' sequence literally.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The same six characters std::isspace accepts in the C locale, without depending on the locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::optional<std::string> parse_cwd_payload(std::string_view payload) {
    // Fewer than two bytes cannot hold either prefix.
    if (payload.size() < 2) return std::nullopt;
    std::string path;
    if (payload.starts_with("7;")) {
        if (payload.size() < 9 || payload.substr(2, 7) != "file://") return std::nullopt;
        std::string_view rest = payload.substr(9);
        size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        std::string_view raw = rest.substr(slash);
        std::string bytes;
        for (size_t i = 0; i < raw.size(); ++i) {
            // Both hex digits must be present and valid; otherwise the '%' is copied as is, as in
            // a trailing "%4".
            if (raw[i] == '%' && i + 2 < raw.size()) {
                int hi = hex_digit(raw[i + 1]), lo = hex_digit(raw[i + 2]);
                if (hi >= 0 && lo >= 0) {
                    bytes.push_back(static_cast<char>(hi * 16 + lo));
                    i += 2;
                    continue;
                }
            }
            bytes.push_back(raw[i]);
        }
        // Decoded bytes can form any byte sequence, so they pass through utf8::sanitize before
        // use.
        path = utf8::sanitize(bytes);
    } else if (payload.starts_with("9;9;")) {
        // This form is not percent-decoded: surrounding whitespace is trimmed, then runs of quotes
        // at either end. Example: "9;9; \"C:\\x\" " gives C:\x.
        std::string_view rest = payload.substr(4);
        while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
        while (!rest.empty() && is_space(rest.back())) rest.remove_suffix(1);
        while (!rest.empty() && rest.front() == '"') rest.remove_prefix(1);
        while (!rest.empty() && rest.back() == '"') rest.remove_suffix(1);
        path = std::string(rest);
    } else {
        return std::nullopt;
    }
    // For either form, a drive letter after a leading slash is turned into a Windows path:
    // "/C:/Users/a" becomes "C:\Users\a".
    if (path.size() > 2 && path[0] == '/' && is_ascii_letter(path[1]) && path[2] == ':') {
        path.erase(0, 1);
        for (char& c : path)
            if (c == '/') c = '\\';
    }
    // A path that ends up empty, such as one from "9;9;  ", is no report.
    if (path.empty()) return std::nullopt;
    return path;
}

std::optional<std::string> OscScanner::finish() {
    // The scanner returns to ground and empties its buffer whatever the parse gives, so a rejected
    // payload never mixes with the next sequence.
    state_ = 0;
    std::string text = utf8::sanitize(buf_);
    buf_.clear();
    return parse_cwd_payload(text);
}

// Returns the last valid report completed in this chunk. state_ and buf_ persist between calls, so
// a sequence split across reads is still found.
std::optional<std::string> OscScanner::feed(std::string_view bytes) {
    std::optional<std::string> result;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (state_ == 0) {
            // Skip to the next "ESC ]": look for the rarer "]" and check the byte before it, so
            // that output full of other sequences is passed over at memchr's pace.
            const char* from = bytes.data() + i;
            const char* end = bytes.data() + bytes.size();
            const char* at = from;
            const char* open = nullptr;
            while (const void* hit = std::memchr(at, ']', static_cast<size_t>(end - at))) {
                const char* q = static_cast<const char*>(hit);
                // Only an ESC inside this chunk counts; an ESC at the end of the previous read was
                // already turned into state 1, which the switch handles instead.
                if (q > from && q[-1] == 0x1B) {
                    open = q;
                    break;
                }
                at = q + 1;
            }
            if (!open) {
                // Nothing more to find in this chunk. bytes is non-empty here because the loop
                // body runs.
                if (bytes.back() == 0x1B) state_ = 1;  // the "]" may come with the next read
                break;
            }
            buf_.clear();
            state_ = 2;
            // i now points at the ']', and the loop's increment moves to the first payload byte.
            i = static_cast<size_t>(open - bytes.data());
            continue;
        }
        const char ch = bytes[i];
        const auto b = static_cast<unsigned char>(ch);
        switch (state_) {
            case 0:
                if (b == 0x1B) state_ = 1;
                break;
            case 1:
                // Repeated ESCs keep waiting for the ']'.
                if (b == 0x1B) {
                } else if (b == ']') {
                    buf_.clear();
                    state_ = 2;
                } else {
                    state_ = 0;
                }
                break;
            case 2:
                // BEL ends the payload.
                if (b == 0x07) {
                    if (auto f = finish()) result = std::move(f);
                } else if (b == 0x1B) {
                    // An ESC inside the payload may begin the ST terminator, ESC backslash.
                    state_ = 3;
                } else if (buf_.size() < payload_max) {
                    buf_.push_back(ch);
                } else {
                    buf_.clear();
                    state_ = 0;
                }
                break;
            case 3:
                // Any byte other than a backslash after the ESC discards the payload.
                if (b == '\\') {
                    if (auto f = finish()) result = std::move(f);
                } else {
                    buf_.clear();
                    state_ = 0;
                }
                break;
            default: state_ = 0; break;
        }
    }
    return result;
}

// ---------------------------------------------------------------- core

TerminalCore::TerminalCore(size_t columns, size_t rows, TerminalEventSender sender, uint32_t scrollback,
                           CursorStyle cursor_style, bool cursor_blinking)
    : term_(columns, rows, scrollback), proxy_(std::move(sender)), columns_(columns), rows_(rows) {
    term_.set_default_cursor(vt::CursorAppearance{cursor_style, cursor_blinking});
    // proxy_ is a member, so the pointer handed to term_ stays valid as long as the core.
    term_.set_event_listener(&proxy_);
    // Replies are on or off according to the KORVIX_TERMINAL_REPLIES build flag.
    term_.set_replies_enabled(terminal_replies_default);
}

void TerminalCore::set_reply_writer(ReplyWriter w) {
    std::lock_guard lock(mutex_);
    reply_writer_ = std::move(w);
}

void TerminalCore::set_options(uint32_t scrollback, CursorStyle cursor_style, bool cursor_blinking) {
    std::lock_guard lock(mutex_);
    term_.set_history_capacity(scrollback);
    term_.set_default_cursor(vt::CursorAppearance{cursor_style, cursor_blinking});
}

void TerminalCore::set_query_colors(const std::array<vt::RgbColor, 259>& c) {
    std::lock_guard lock(mutex_);
    term_.set_query_colors(c);
}

// The writer is copied under the lock and called outside it, so replacing it concurrently does not
// affect a call already under way.
void TerminalCore::write_replies(std::string r) {
    // Called with the lock released: the writer may block on the console.
    if (r.empty()) return;
    ReplyWriter w;
    {
        std::lock_guard lock(mutex_);
        w = reply_writer_;
    }
    if (w) w(r);
}

void TerminalCore::process_output(std::string_view bytes) {
    // The scan runs on the raw bytes before the emulator and outside the lock. A chunk without a
    // report leaves the previous folder in place.
    if (auto folder = osc_.feed(bytes)) cwd_ = std::move(folder);
    std::string replies;
    {
        std::lock_guard lock(mutex_);
        processor_.advance(term_, bytes);
        // Replies are collected while the lock is held and written only after it is released.
        replies = term_.take_replies();
    }
    write_replies(std::move(replies));
}

std::optional<std::string> TerminalCore::cwd() const { return cwd_; }

std::optional<std::chrono::steady_clock::time_point> TerminalCore::sync_deadline() const {
    std::lock_guard lock(mutex_);
    return processor_.sync_deadline();
}

void TerminalCore::flush_sync() {
    std::string replies;
    {
        std::lock_guard lock(mutex_);
        // Shows held synchronized-update output now; any replies this produces go out the same way
        // as in process_output.
        processor_.flush_sync(term_);
        replies = term_.take_replies();
    }
    write_replies(std::move(replies));
}

vt::TerminalModes TerminalCore::modes() const {
    std::lock_guard lock(mutex_);
    return term_.modes();
}

void TerminalCore::resize(size_t columns, size_t rows) {
    std::lock_guard lock(mutex_);
    term_.resize(columns, rows);
}

void TerminalCore::select_all() {
    std::lock_guard lock(mutex_);
    term_.select_all();
}

void TerminalCore::clear_history() {
    std::lock_guard lock(mutex_);
    term_.clear_history();
}

void TerminalCore::scroll_to_point(vt::GridPoint point) {
    std::lock_guard lock(mutex_);
    term_.scroll_to_point(point);
}

void TerminalCore::scroll_display(int32_t lines) {
    std::lock_guard lock(mutex_);
    term_.scroll_display(lines);
}

void TerminalCore::scroll_to_bottom() {
    std::lock_guard lock(mutex_);
    term_.scroll_to_bottom();
}

std::optional<std::string> TerminalCore::selection_text() const {
    std::lock_guard lock(mutex_);
    return term_.selection_text();
}

bool TerminalCore::has_selection() const {
    std::lock_guard lock(mutex_);
    // A selection object alone is not enough; it must also cover something.
    return term_.has_selection_object() && !term_.selection_empty();
}

std::vector<vt::SearchMatch> TerminalCore::search_all(std::string_view pattern) const {
    std::lock_guard lock(mutex_);
    return vt::search_grid(term_, pattern);
}

}  // namespace korvix
