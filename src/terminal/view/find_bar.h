#pragma once
// The find bar of a terminal view: a literal, smart-case search over the history and the
// screen, with the match count, stepping and closing. The bar holds the find state; the view
// routes keys and typed text to it, reads the matches to paint them, and repaints when
// `on_changed` fires.
//
// Colours are QColors here on purpose: this header stays free of the program's colour types so
// that the view may include it beside the terminal colour table.
#include <QColor>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The emulator's headers stay out of this one (moc compiles it beside Qt's `emit` macro).
namespace korvix::vt {
struct SearchMatch;
}

namespace korvix {

class TerminalCore;
class PanelText;
class FindQueryBox;

using SearchMatches = std::shared_ptr<const std::vector<vt::SearchMatch>>;

struct FindBarColors {
    QColor panel_background, panel_border, primary_text, secondary_text, hover_background;
    bool operator==(const FindBarColors&) const = default;
};

// The overlay colours made from a foreground and a background: the panel is the background with
// 12 % of the foreground laid over it.
FindBarColors find_bar_colors(const QColor& foreground, const QColor& background);

// The index range [first, last) of the matches (in reading order) that touch the lines
// top..bottom, both included: what a frame showing those lines paints.
std::pair<size_t, size_t> matches_between(const std::vector<vt::SearchMatch>& matches, int32_t top, int32_t bottom);

class FindBar : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds refresh_interval{300};
    static constexpr size_t selection_query_max_chars = 100;

    // A child of the terminal view; it keeps itself at the view's top-right corner. None of the
    // methods may be called with the core's lock held: they take it themselves.
    FindBar(TerminalCore& core, QWidget* view);

    // ---- State
    bool is_open() const { return open_; }
    const std::string& query() const { return query_; }
    SearchMatches matches() const { return matches_; }
    std::optional<size_t> current() const { return current_; }
    // The current match inside matches(), or null.
    const vt::SearchMatch* current_match() const;
    bool dirty() const { return dirty_; }
    // "" while the query is empty, "No results", or "3 of 12".
    QString count_text() const;

    // ---- Operations (each ends with `on_changed`, except refresh_if_stale)
    // Opens the bar (or searches again when it is open). When it was closed, a selection of one
    // line of at most 100 characters becomes the query.
    void open(const std::optional<std::string>& selection = std::nullopt);
    // Hides the bar and drops the matches; the query stays for the next opening.
    void close();
    void set_query(std::string_view query);
    // Typed text: control characters are removed; nothing happens when nothing is left.
    void append_text(std::string_view text);
    // A clipboard paste: its first line, without control characters, is appended.
    void paste_text(std::string_view clipboard);
    // Removes the last character, or empties the query when `whole` is set.
    void backspace(bool whole = false);
    void next();
    void previous();
    // Output arrived or the history was cleared: the matches may be stale (only while open).
    void mark_dirty();
    // For the view's paint: searches again when stale and the last search is 300 ms old.
    // Returns whether it searched; never calls `on_changed`.
    bool refresh_if_stale();
    // Searches for the query; `reset` picks the first match on the display and scrolls to it.
    void run_search(bool reset);

    // ---- Wiring
    void set_on_changed(std::function<void()> fn) { on_changed_ = std::move(fn); }
    void set_colors(const FindBarColors& colors);
    const FindBarColors& colors() const { return colors_; }
    void set_clock(Clock clock) { clock_ = std::move(clock); }
    // Moves the panel to 10 px from the top and 16 px from the right of the view.
    void place();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(bool forward);
    void changed();
    void sync_widgets();
    std::chrono::steady_clock::time_point now() const;

    TerminalCore& core_;
    bool open_ = false;
    bool dirty_ = false;
    std::string query_;
    SearchMatches matches_;
    std::optional<size_t> current_;
    std::optional<std::chrono::steady_clock::time_point> last_search_;
    std::function<void()> on_changed_;
    Clock clock_;
    FindBarColors colors_;

    FindQueryBox* box_ = nullptr;
    PanelText* count_ = nullptr;
    PanelText* prev_ = nullptr;
    PanelText* next_ = nullptr;
    PanelText* close_ = nullptr;
};

}  // namespace korvix
