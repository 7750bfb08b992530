#pragma once
// The emulator: screens, history, cursor, modes, selection, hyperlinks, dynamic colours
// and replies. Fed by the parser; read by painting, input, links and search.
//
// Defined in terminal.cpp (printing, scrolling, erasing, C0 controls), terminal_dispatch.cpp
// (ESC, CSI, modes, SGR), terminal_osc.cpp (title, hyperlinks, clipboard, colours),
// terminal_reset.cpp (saved cursors, alternate screen, resets), terminal_resize.cpp (reflow and
// resizing) and terminal_read.cpp (reading, display scrolling, selection).
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "terminal/vt/cell.h"
#include "terminal/vt/modes.h"
#include "terminal/vt/parser.h"

namespace korvix::vt {

// A place in the grid: line 0 is the top screen line, negative lines are in the history.
struct GridPoint {
    int32_t line = 0;
    uint32_t column = 0;
    auto operator<=>(const GridPoint&) const = default;
};

enum class Side : uint8_t { Left, Right };
enum class SelectionKind : uint8_t { Simple, Semantic, Lines };

struct SelectionRange {
    GridPoint start, end;  // inclusive, start <= end
    bool contains(GridPoint p) const { return start <= p && p <= end; }
};

struct RgbColor {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const RgbColor&) const = default;
};

inline constexpr size_t dynamic_color_count = 269;
using DynamicColors = std::array<std::optional<RgbColor>, dynamic_color_count>;

// Notifications from the emulator to its owner.
struct EmulatorEvent {
    enum Kind : uint8_t { Bell, Title, ClipboardStore, ClipboardLoad } kind;
    std::string text;
};

class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void send_event(const EmulatorEvent& event) = 0;
};

struct Hyperlink {
    std::string id;
    std::string uri;
};

// Characters that end a word for a double-click selection.
inline constexpr std::u32string_view default_word_separators = U",\u2502`|:\"' ()[]{}<>\t";

// Limits on texts that arrive from the shell.
inline constexpr size_t title_max_chars = 1024;
inline constexpr size_t hyperlink_uri_max = 4096;
inline constexpr size_t hyperlink_id_max = 256;
inline constexpr size_t clipboard_max_bytes = 1u << 20;
inline constexpr size_t title_stack_max = 16;
// Hyperlink requests between two collections of unused ids, at least.
inline constexpr size_t link_collect_interval = 1024;

// Screen rows kept as a ring, so that scrolling the whole screen moves no rows.
class ScreenRows {
public:
    size_t size() const { return rows_.size(); }
    Row& operator[](size_t i) { return rows_[index(i)]; }
    const Row& operator[](size_t i) const { return rows_[index(i)]; }
    // Rotates the whole ring up by one: row 1 becomes row 0, the old row 0 becomes the last row.
    void advance() {
        if (++start_ == rows_.size()) start_ = 0;
    }
    // The rows in order as a plain vector, for edits that change the count or the order.
    std::vector<Row>& ordered() {
        if (start_ != 0) {
            std::rotate(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(start_), rows_.end());
            start_ = 0;
        }
        return rows_;
    }
    // Every row, in no particular order.
    std::vector<Row>& raw() { return rows_; }
    const std::vector<Row>& raw() const { return rows_; }

private:
    size_t index(size_t i) const {
        size_t k = start_ + i;
        return k >= rows_.size() ? k - rows_.size() : k;
    }
    std::vector<Row> rows_;
    size_t start_ = 0;
};

class Terminal final : public Handler {
public:
    Terminal(size_t columns, size_t rows, size_t history_capacity = 10000);

    // ---- Options
    void set_history_capacity(size_t lines);
    size_t history_capacity() const { return history_capacity_; }
    void set_default_cursor(CursorAppearance cursor) { default_cursor_ = cursor; }
    void set_event_listener(EventListener* l) { listener_ = l; }
    // Answers to queries (DA, DSR, DECRQM, colour queries) are collected only when on.
    void set_replies_enabled(bool on) { replies_enabled_ = on; }
    // The colours that colour queries report when the shell has not set them (index by the
    // named-colour numbering: 0-255 palette, 256 foreground, 257 background, 258 cursor).
    void set_query_colors(const std::array<RgbColor, 259>& c) { query_colors_ = c; }
    // Bytes of answers collected since the last call.
    std::string take_replies() { return std::exchange(replies_, {}); }

    // ---- Geometry
    size_t columns() const { return cols_; }
    size_t screen_lines() const { return rows_; }
    size_t history_size() const { return alt_active_ ? 0 : history_.size(); }
    void resize(size_t columns, size_t rows);

    // ---- Reading the grid (lines: negative = history)
    // Copies a line into `out` (no allocation when out already has the capacity).
    void read_line(int32_t line, Row& out) const;
    // A screen row, valid until the next change.
    const Row& screen_row(size_t row) const { return screen()[row]; }
    Cell cell(GridPoint p) const;
    // Appends a line's text as search reads it (see packed_row_text); returns whether it wraps.
    bool append_line_text(int32_t line, std::string& out, Row& scratch) const;
    bool line_wrapped(int32_t line) const;
    int32_t topmost_line() const { return -static_cast<int32_t>(history_size()); }
    int32_t bottommost_line() const { return static_cast<int32_t>(rows_) - 1; }

    // ---- Cursor and modes
    GridPoint cursor() const { return GridPoint{static_cast<int32_t>(cur_.row), cur_.col}; }
    bool cursor_pending_wrap() const { return cur_.pending_wrap; }
    const TerminalModes& modes() const { return modes_; }
    // The cursor in force: what the shell set, else the configured default.
    CursorAppearance cursor_appearance() const { return program_cursor_ ? *program_cursor_ : default_cursor_; }
    const DynamicColors& dynamic_colors() const { return dynamic_; }
    const std::string& title() const { return title_; }

    // ---- Damage: rows changed since the last call (screen rows), or all when `full`.
    struct Damage {
        bool full = false;
        std::vector<bool> rows;
    };
    Damage take_damage();

    // ---- Display scrolling
    size_t display_offset() const { return display_offset_; }
    void scroll_display(int32_t lines);  // positive: toward older output
    void scroll_to_bottom() { set_display_offset(0); }
    void scroll_to_point(GridPoint p);
    void clear_history();

    // ---- Selection
    void start_selection(SelectionKind kind, GridPoint p, Side side);
    void update_selection(GridPoint p, Side side);
    void clear_selection() { selection_.reset(); }
    void select_all();
    bool has_selection_object() const { return selection_.has_value(); }
    std::optional<SelectionRange> selection_range() const;
    bool selection_empty() const { return !selection_range().has_value(); }
    std::optional<std::string> selection_text() const;
    // Text of any range, as copying it would give.
    std::string text_in(GridPoint start, GridPoint end) const;

    // ---- Hyperlinks
    const Hyperlink* hyperlink(uint16_t id) const;
    std::optional<std::string_view> hyperlink_at(GridPoint p) const;
    bool cell_has_hyperlink(int32_t line, uint32_t column, std::string_view uri) const;
    size_t hyperlink_count() const { return links_.size() - free_links_.size() - 1; }

    // ---- Handler
    void print_ascii(const char* s, size_t n) override;
    void print(char32_t cp) override;
    void print_run(const char32_t* s, size_t n) override;
    void execute(uint8_t c) override;
    void csi_dispatch(const Params& p, std::string_view inter, char priv, char final) override;
    void esc_dispatch(std::string_view inter, char final) override;
    void osc_dispatch(std::string_view payload, bool bel) override;
    bool pause_requested() const override { return pause_; }
    void clear_pause() { pause_ = false; }

    // Checks the grid's structural invariants; returns a description of the first breach.
    std::optional<std::string> check_invariants() const;

private:
    struct Attrs {
        Color fg = default_fg, bg = default_bg;
        uint16_t flags = 0;
        uint16_t link = 0;
    };
    enum class Charset : uint8_t { Ascii, DecGraphics };
    struct SavedCursor {
        uint32_t row = 0, col = 0;
        Attrs attrs;
        bool pending_wrap = false;
        bool origin = false;
        std::array<Charset, 4> charsets{};
        uint8_t gl = 0;
    };
    struct CursorState {
        uint32_t row = 0, col = 0;
        bool pending_wrap = false;
        Attrs attrs;
        std::array<Charset, 4> charsets{};
        uint8_t gl = 0;
    };
    struct Selection {
        SelectionKind kind;
        int64_t anchor_line;  // absolute
        uint32_t anchor_col;
        Side anchor_side;
        int64_t end_line;
        uint32_t end_col;
        Side end_side;
    };

    ScreenRows& screen() { return alt_active_ ? alt_ : primary_; }
    const ScreenRows& screen() const { return alt_active_ ? alt_ : primary_; }
    Cell blank() const;
    void put_char(char32_t cp, int width);
    void attach_zero_width(char32_t cp);
    void wrap_line();
    void linefeed();
    void reverse_index();
    void scroll_up(uint32_t top, uint32_t bottom, uint32_t n, bool allow_history = true);
    void scroll_down(uint32_t top, uint32_t bottom, uint32_t n);
    void push_history(Row& row);
    void clear_wide_at(Row& row, uint32_t col);
    // Shifts the cells from col on right by n (at most the columns left), blanking the gap.
    void insert_blanks(Row& row, uint32_t col, uint32_t n);
    // ICH and DCH at the cursor.
    void insert_chars(uint32_t count);
    void delete_chars(uint32_t count);
    void erase_cells(uint32_t row, uint32_t from, uint32_t to);  // [from, to)
    void erase_rows(uint32_t from, uint32_t to);                 // [from, to)
    void damage_row(uint32_t row) {
        if (row < damage_.size()) damage_[row] = true;
    }
    void damage_all() { damage_full_ = true; }
    void touch_row_selection(uint32_t row);
    void move_to(int64_t row, int64_t col);  // honours origin mode
    void goto_abs(uint32_t row, uint32_t col);
    void set_mode(const Params& p, char priv, bool on);
    int mode_value(uint16_t mode, bool priv) const;
    void sgr(const Params& p);
    void set_alt_screen(bool on, bool save_cursor, bool clear);
    void save_cursor();
    void restore_cursor();
    void reset_tabs();
    void full_reset();
    void soft_reset();
    void reply(std::string_view s) {
        if (replies_enabled_) replies_.append(s);
    }
    void osc_color(std::string_view payload, bool bel);
    void osc_hyperlink(std::string_view payload);
    void osc_clipboard(std::string_view payload);
    void set_title(std::string_view t);
    void emit_event(EmulatorEvent::Kind k, std::string text = {});
    uint16_t add_hyperlink(std::string_view id, std::string_view uri);
    void collect_links();
    // Counts of history rows per hyperlink id, kept as rows enter and leave the history.
    void retain_links(const std::string& packed);
    void release_links(const std::string& packed);
    void recount_history_links();
    void drop_oldest_history();
    void reflow(size_t columns);
    void set_display_offset(size_t off);
    int64_t abs_of(int32_t line) const { return static_cast<int64_t>(lines_pushed_) + line; }
    int32_t line_of(int64_t abs) const { return static_cast<int32_t>(abs - static_cast<int64_t>(lines_pushed_)); }
    GridPoint clamp_point(GridPoint p) const;
    GridPoint semantic_start(GridPoint p) const;
    GridPoint semantic_end(GridPoint p) const;
    bool is_separator(char32_t c) const;
    GridPoint prev_point(GridPoint p) const;
    GridPoint next_point(GridPoint p) const;

    size_t cols_, rows_;
    size_t history_capacity_;
    ScreenRows primary_, alt_;
    std::deque<std::string> history_;  // packed rows, oldest first
    uint64_t lines_pushed_ = 0;        // lines that ever entered the history
    bool alt_active_ = false;
    CursorState cur_;
    SavedCursor saved_primary_, saved_alt_;
    uint32_t top_ = 0, bottom_ = 0;  // scroll region, inclusive
    std::vector<bool> tabs_;
    TerminalModes modes_;
    CursorAppearance default_cursor_;
    std::optional<CursorAppearance> program_cursor_;
    char32_t last_printed_ = 0;
    bool last_printed_valid_ = false;
    size_t display_offset_ = 0;
    std::optional<Selection> selection_;
    std::u32string word_separators_{default_word_separators};
    EventListener* listener_ = nullptr;
    bool replies_enabled_ = false;
    std::string replies_;
    std::array<RgbColor, 259> query_colors_{};
    DynamicColors dynamic_{};
    std::string title_;
    std::vector<std::string> title_stack_;
    std::vector<Hyperlink> links_;             // index 0 unused
    std::vector<uint32_t> link_history_rows_;  // per id: history rows whose cells use it
    std::vector<uint16_t> free_links_;
    std::unordered_map<std::string, uint16_t> link_index_;
    size_t links_at_last_collect_ = 0;
    size_t link_requests_since_collect_ = 0;
    std::vector<uint16_t> link_scratch_;
    uint16_t current_link_ = 0;
    std::vector<bool> damage_;
    bool damage_full_ = true;
    bool pause_ = false;
    std::string pack_buf_;
};

// Standard xterm palette (16 ANSI entries from the default table, cube and greys),
// foreground, background and cursor: what colour queries answer by default.
std::array<RgbColor, 259> default_query_colors();

}  // namespace korvix::vt
