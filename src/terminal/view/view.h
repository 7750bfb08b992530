#pragma once
// TerminalView: the widget of one terminal. It owns the emulator core, the console's output
// pump and input writer, paints the grid and turns keys, mouse, wheel, clipboard, drops and
// input-method text into bytes for the shell.
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pty.h"
#include "session/terminal_config.h"
#include "terminal/links.h"
#include "terminal/terminal.h"

namespace korvix {

// Where the grid was last painted, in widget pixels; written by painting, read by input code.
struct TerminalGeometry {
    float x = 0, y = 0, width = 0, height = 0;
    float grid_x = 0, grid_y = 0;
    float cell_width = 0, cell_height = 0;
    bool operator==(const TerminalGeometry&) const = default;
};

enum class ContextMenuItem : uint8_t { Copy, Paste, SelectAll, Clear };

class TerminalContextMenu;
class FindBar;
struct ViewChrome;
namespace input {
struct Keystroke;
struct PointerCell;
}  // namespace input

class TerminalView final : public QWidget {
    Q_OBJECT
public:
    using WriteFn = std::function<void(std::string_view)>;
    using ResizeHook = std::function<void(uint64_t columns, uint64_t rows)>;

    // Output pump: a turn works at most about this long before it lets the window breathe. Short,
    // so that keys and the echo in other terminals are not held up behind a flood of output.
    static constexpr std::chrono::milliseconds kPumpBudget{2};
    // Redraws are coalesced to about this period while output streams in.
    static constexpr std::chrono::milliseconds kFramePeriod{16};
    static constexpr int kBlinkMs = 530;

    // reader: the console output (read on a thread of its own); may be null (nothing is read).
    // write: where bytes for the shell go; it must not block (see console_writer).
    TerminalView(const session::TerminalConfig& config, std::unique_ptr<platform::PtyReader> reader, WriteFn write,
                 QWidget* parent = nullptr);
    ~TerminalView() override;

    // A writer that queues the bytes for a thread of its own, so a shell that stops reading never
    // blocks the window.
    static WriteFn console_writer(std::unique_ptr<platform::PtyWriter> writer);

    // ---- Hooks and options
    void on_resize(ResizeHook hook);
    // Called from painting each time the shell's end is taken from the event queue; it must
    // defer any change of the application state.
    void on_exit(std::function<void()> hook);
    // The one way settings reach a live view: font, colours, scrollback, cursor, keys and mouse.
    void apply_config(const session::TerminalConfig& config);
    const session::TerminalConfig& config() const;
    // The shell program, for quoting dropped paths the way it reads them.
    void set_shell_program(std::string program);
    // Opens a link: the platform's checked opener by default.
    void set_link_opener(std::function<void(const std::string& url)> opener);
    // Keys the window keeps for its own commands: the view never claims them, whatever has the
    // focus. None by default.
    void set_reserved_keys(std::function<bool(const QKeyEvent&)> is_reserved);
    // What the program lends the view's panels (the context menu's shadow). Set once.
    void set_chrome(const ViewChrome& chrome);

    // ---- State
    TerminalCore& core();
    const std::string& title() const;
    std::optional<std::string> cwd() const;
    TerminalGeometry geometry_snapshot() const;
    bool cursor_visible() const;
    bool has_focus_in_window() const;
    const std::optional<HoveredLink>& hovered_link() const;
    std::optional<QPointF> menu_point() const;
    const QString& marked_text() const;
    // Repaints done, and rows painted by the last one (for tests and measurements).
    int paint_count() const;
    size_t rows_painted_last() const;

    // ---- Output
    // Does for these bytes what the pump does for one chunk.
    void feed_output(std::string_view bytes);
    // Works off the emulator's events (title, bell, exit); painting does this first.
    void drain_events();

    // ---- Input
    void before_user_input();
    void write_to_pty(std::string_view bytes);
    void paste_text(std::string_view text);
    void paste_from_clipboard();
    void copy_selection();
    void on_file_drop(const std::vector<std::string>& paths);
    void insert_text(const QString& text);
    void select_all();
    void clear_history();
    void menu_item(ContextMenuItem item);
    // The cursor cell in widget pixels, where input methods place their candidate window.
    QRectF cursor_bounds() const;
    // The text-input protocol: no document text, the cursor cell as the composition's place.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // ---- Find
    FindBar* find_bar() const;
    bool find_open() const;
    // Ctrl+Shift+F: opens the bar (a short one-line selection becomes the query) or searches again.
    void open_find();
    void close_find();

    // The reader thread's signal, delivered on the UI thread.
    void pump_from_mailbox();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Impl;
    void pump();
    void request_redraw();
    void blink_tick();
    void press(QMouseEvent* event, int clicks);
    // The keys the open find bar takes: stepping, closing, erasing and pasting into its query.
    bool find_takes_key(const input::Keystroke& ks);
    void update_hovered_link(QPointF pos, Qt::KeyboardModifiers mods);
    input::PointerCell pointer_cell(QPointF pos) const;
    void open_menu(QPointF at);
    void close_menu();
    std::unique_ptr<Impl> d_;
};

}  // namespace korvix
