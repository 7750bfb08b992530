#pragma once
// TerminalCore: one terminal's emulator behind its lock, the working-folder scanner and
// the event queue towards the view.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/vt/modes.h"
#include "terminal/vt/processor.h"
#include "terminal/vt/search.h"
#include "terminal/vt/terminal.h"

namespace korvix {

enum class TerminalEventKind : uint8_t {
    Wakeup = 0,
    Bell = 1,
    Title = 2,
    ClipboardStore = 3,
    ClipboardLoad = 4,
    Exit = 5
};

struct TerminalEvent {
    TerminalEventKind kind = TerminalEventKind::Wakeup;
    std::string text;  // Title (empty = default title) and ClipboardStore
    bool operator==(const TerminalEvent&) const = default;
};

// Unbounded multi-producer queue towards the view. Closing it drops later events.
class TerminalEventQueue {
public:
    bool send(TerminalEvent ev);
    std::vector<TerminalEvent> drain();
    void close();
    bool closed() const;

private:
    mutable std::mutex m_;
    std::deque<TerminalEvent> q_;
    bool closed_ = false;
};

using TerminalEventSender = std::shared_ptr<TerminalEventQueue>;

// The emulator's listener: turns its notifications into TerminalEvents.
class EventProxy final : public vt::EventListener {
public:
    explicit EventProxy(TerminalEventSender sender) : sender_(std::move(sender)) {}
    void send_event(const vt::EmulatorEvent& event) override;

private:
    TerminalEventSender sender_;
};

// Working-folder reports from a payload: "7;file://host/path" or "9;9;path".
std::optional<std::string> parse_cwd_payload(std::string_view payload);

// Finds OSC 7 and OSC 9;9 reports in the raw output, across reads.
class OscScanner {
public:
    static constexpr size_t payload_max = 4096;

    std::optional<std::string> feed(std::string_view bytes);
    std::optional<std::string> finish();
    uint8_t state() const { return state_; }
    size_t buffered() const { return buf_.size(); }

private:
    std::string buf_;
    uint8_t state_ = 0;  // 0 ground, 1 after ESC, 2 in OSC, 3 after ESC in OSC
};

// Whether the core answers the shell's queries. Off where the console host answers them.
#ifdef KORVIX_TERMINAL_REPLIES
inline constexpr bool terminal_replies_default = true;
#else
inline constexpr bool terminal_replies_default = false;
#endif

class TerminalCore {
public:
    // Receives answers to the shell's queries; called after the emulator lock is released.
    using ReplyWriter = std::function<void(std::string_view)>;

    TerminalCore(size_t columns, size_t rows, TerminalEventSender sender, uint32_t scrollback, CursorStyle cursor_style,
                 bool cursor_blinking);
    TerminalCore(const TerminalCore&) = delete;
    TerminalCore& operator=(const TerminalCore&) = delete;

    void process_output(std::string_view bytes);
    std::optional<std::string> cwd() const;

    void set_reply_writer(ReplyWriter w);
    // Options again after a configuration change.
    void set_options(uint32_t scrollback, CursorStyle cursor_style, bool cursor_blinking);
    void set_query_colors(const std::array<vt::RgbColor, 259>& c);

    // Held output of a synchronized update: when it must be shown, and showing it.
    std::optional<std::chrono::steady_clock::time_point> sync_deadline() const;
    void flush_sync();

    // The emulator and its lock, for drawing and input code: lock `mutex()` around any use.
    std::mutex& mutex() const { return mutex_; }
    vt::Terminal& term() { return term_; }
    const vt::Terminal& term() const { return term_; }

    // Operations that take the lock themselves.
    vt::TerminalModes modes() const;
    void resize(size_t columns, size_t rows);
    void select_all();
    void clear_history();
    void scroll_to_point(vt::GridPoint point);
    void scroll_display(int32_t lines);
    void scroll_to_bottom();
    std::optional<std::string> selection_text() const;
    bool has_selection() const;
    std::vector<vt::SearchMatch> search_all(std::string_view pattern) const;

private:
    void write_replies(std::string r);

    mutable std::mutex mutex_;
    vt::Terminal term_;
    vt::Processor processor_;
    EventProxy proxy_;
    OscScanner osc_;
    std::optional<std::string> cwd_;
    size_t columns_, rows_;
    ReplyWriter reply_writer_;
};

}  // namespace korvix
