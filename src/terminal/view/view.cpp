/*
 * TerminalView is the widget that connects a terminal core to a PTY and to Qt. The constructor
 * builds the core, the find bar, the context menu and three timers, then starts a PTY reader whose
 * only act is to post to a mailbox. pump_from_mailbox and pump drain the reader's queue in
 * time-limited batches into feed_output. feed_output parses the bytes and calls request_redraw,
 * which paints at most once per frame period. User input passes through before_user_input and
 * write_to_pty, and drain_events turns core events into the title and the exit hook. All state
 * lives in d_.
 */
#include "terminal/view/view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <mutex>

#include "terminal/input_drop.h"
#include "terminal/input_paste.h"
#include "terminal/theme_colors.h"
#include "terminal/view/context_menu.h"
#include "terminal/view/open_link.h"
#include "terminal/view/panel.h"
#include "terminal/view/view_impl.h"

namespace korvix {

using view_detail::input_modes;
using view_detail::utf8_of;

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

TerminalView::TerminalView(const session::TerminalConfig& config, std::unique_ptr<platform::PtyReader> reader,
                           WriteFn write, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Impl>()) {
    setObjectName("terminal-view");
    // The view paints its whole area, so Qt is told not to erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    // Pointer moves arrive without a button held, which link hovering needs.
    setMouseTracking(true);
    setAcceptDrops(true);
    setMinimumSize(1, 1);

    d_->config = config;
    d_->table = color_table_from_palette(config.colors);
    // Columns and rows are at least 1, and the scrollback is clamped to fit 32 bits.
    d_->core = std::make_unique<TerminalCore>(static_cast<size_t>(std::max<uint64_t>(1, config.columns)),
                                              static_cast<size_t>(std::max<uint64_t>(1, config.rows)), d_->events,
                                              static_cast<uint32_t>(std::min<uint64_t>(config.scrollback, UINT32_MAX)),
                                              config.cursor_style, config.cursor_blinking);
    // Colour queries answer what is painted.
    d_->core->set_query_colors(query_colors_of(d_->table));
    // Rough cell sizes for use before the font is measured: a 14 px font gives 8.4 by 19.6.
    d_->estimated_cell_width = static_cast<float>(0.6 * config.font_size);
    d_->estimated_cell_height = static_cast<float>(1.4 * config.font_size);
    d_->write = std::move(write);
    // Answers to the shell's queries travel with the input, never as typed text.
    d_->core->set_reply_writer([this](std::string_view r) { write_to_pty(r); });
    d_->find = new FindBar(*d_->core, this);
    d_->find->set_on_changed([this] { update(); });
    // The default opener, replaceable through set_link_opener.
    d_->link_opener = [](const std::string& url) { open_link(url); };

    d_->frame_timer.setSingleShot(true);
    connect(&d_->frame_timer, &QTimer::timeout, this, [this] {
        // Restarting output_frame when the deferred paint fires means the next request_redraw
        // measures its wait from this paint.
        d_->output_frame.start();
        update();
    });
    // The blink timer runs all the time; blink_tick decides whether anything changes.
    d_->blink_timer.setInterval(kBlinkMs);
    connect(&d_->blink_timer, &QTimer::timeout, this, [this] { blink_tick(); });
    d_->blink_timer.start();
    d_->sync_timer.setSingleShot(true);
    connect(&d_->sync_timer, &QTimer::timeout, this, [this] {
        // When a synchronized-output deadline passes, whatever is held back is flushed and
        // painted.
        d_->core->flush_sync();
        request_redraw();
    });

    d_->menu_widget = new TerminalContextMenu([this](ContextMenuItem item) { menu_item(item); }, this);
    d_->menu_widget->hide();

    // The mailbox routes the reader thread's posts to this view; the destructor clears target
    // under the same mutex.
    d_->mailbox->target = this;
    if (reader) {
        // The callback captures the mailbox handle by value, not this, and only posts.
        auto started = platform::PtyOutput::start(std::move(reader), [mb = d_->mailbox] { mb->post(); });
        if (started)
            d_->output = std::move(*started);
        else
            d_->events->send({TerminalEventKind::Exit, {}});  // nothing will ever arrive
    }
}

TerminalView::~TerminalView() {
    {
        // Clearing target under the lock first means no post from the reader thread reaches a view
        // being destroyed. The reader is then stopped and events closed.
        std::lock_guard lock(d_->mailbox->mutex);
        d_->mailbox->target = nullptr;
    }
    d_->output.reset();  // stops and joins the reader
    d_->events->close();
    // The children that hold the core go before it.
    delete d_->find;
    delete d_->menu_widget;
}

TerminalView::WriteFn TerminalView::console_writer(std::unique_ptr<platform::PtyWriter> writer) {
    auto started = platform::PtyInput::start(std::move(writer));
    // If the writer cannot start, the returned function drops every write.
    if (!started) return [](std::string_view) {};
    std::shared_ptr<platform::PtyInput> in(std::move(*started));
    // Every copy of the returned function shares the one PtyInput.
    return [in](std::string_view bytes) { in->write(bytes); };
}

// ---- Hooks and options ----

void TerminalView::on_resize(ResizeHook hook) { d_->resize_hook = std::move(hook); }
void TerminalView::on_exit(std::function<void()> hook) { d_->exit_hook = std::move(hook); }

void TerminalView::apply_config(const session::TerminalConfig& config) {
    // Only family, size and line height mark the font as dirty. Colours, options and the cache are
    // reset on every call.
    const bool font_changed = config.font_family != d_->config.font_family ||
                              config.font_size != d_->config.font_size || config.line_height != d_->config.line_height;
    d_->table = color_table_from_palette(config.colors);
    d_->core->set_query_colors(query_colors_of(d_->table));
    d_->colors_valid = false;
    d_->core->set_options(static_cast<uint32_t>(std::min<uint64_t>(config.scrollback, UINT32_MAX)), config.cursor_style,
                          config.cursor_blinking);
    d_->config = config;
    if (font_changed) d_->font_dirty = true;
    d_->cache_valid = false;
    update();
}

const session::TerminalConfig& TerminalView::config() const { return d_->config; }
void TerminalView::set_shell_program(std::string program) { d_->shell_program = std::move(program); }
void TerminalView::set_link_opener(std::function<void(const std::string&)> opener) {
    d_->link_opener = std::move(opener);
}

void TerminalView::set_reserved_keys(std::function<bool(const QKeyEvent&)> is_reserved) {
    d_->reserved_keys = std::move(is_reserved);
}

void TerminalView::set_chrome(const ViewChrome& chrome) {
    // Only the context menu gets a shadow; an unset cast_shadow leaves it without one.
    if (chrome.cast_shadow) chrome.cast_shadow(d_->menu_widget);
}

// ---- State ----

TerminalCore& TerminalView::core() { return *d_->core; }
const std::string& TerminalView::title() const { return d_->title; }
std::optional<std::string> TerminalView::cwd() const { return d_->core->cwd(); }
TerminalGeometry TerminalView::geometry_snapshot() const { return d_->geometry; }
bool TerminalView::cursor_visible() const { return d_->cursor_visible; }
// Compares against the window's focus widget, so the answer does not depend on whether the window
// itself is active.
bool TerminalView::has_focus_in_window() const { return window()->focusWidget() == this; }
const std::optional<HoveredLink>& TerminalView::hovered_link() const { return d_->hovered_link; }
std::optional<QPointF> TerminalView::menu_point() const { return d_->menu; }
const QString& TerminalView::marked_text() const { return d_->marked_text; }
int TerminalView::paint_count() const { return d_->paints; }
size_t TerminalView::rows_painted_last() const { return d_->rows_painted; }
FindBar* TerminalView::find_bar() const { return d_->find; }

// ---- Output ----

void TerminalView::feed_output(std::string_view bytes) {
    d_->core->process_output(bytes);
    // New output can change what the find bar's matches refer to.
    d_->find->mark_dirty();
    if (auto deadline = d_->core->sync_deadline()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
        // The timer waits for the remaining milliseconds plus one, and never less than one. With
        // 12.4 ms left, duration_cast truncates to 12 and the timer starts at 13 ms, so it fires
        // after the deadline rather than before it.
        d_->sync_timer.start(static_cast<int>(std::max<int64_t>(0, left.count()) + 1));
    }
    request_redraw();
}

void TerminalView::pump_from_mailbox() {
    {
        std::lock_guard lock(d_->mailbox->mutex);
        // The posted flag is cleared under the mailbox mutex before the queue is drained.
        d_->mailbox->posted = false;
    }
    pump();
}

void TerminalView::pump() {
    // Once the end has been seen, or if no reader exists, nothing more is read.
    if (!d_->output || d_->output_ended) return;
    const auto deadline = Clock::now() + kPumpBudget;
    std::string batch;
    bool more = false;
    while (auto item = d_->output->pop()) {
        // Bytes already batched are parsed before the exit event, so the last output is shown.
        if (item->end) {
            if (!batch.empty()) feed_output(batch);
            batch.clear();
            d_->output_ended = true;
            d_->events->send({TerminalEventKind::Exit, {}});
            request_redraw();
            return;
        }
        // Consecutive chunks go to the parser together; order is kept.
        batch.append(item->chunk.bytes.data(), item->chunk.bytes.size());
        // Large backlogs reach the parser in pieces of at least 16 KiB. For example, 40 KiB
        // arriving as 4 KiB chunks is fed at 16 and at 32 KiB, and the last 8 KiB is fed after the
        // loop.
        if (batch.size() >= 16 * 1024) {
            feed_output(batch);
            batch.clear();
        }
        // Past the time budget, the remaining chunks stay queued for the rescheduled pump.
        if (Clock::now() >= deadline) {
            more = true;
            break;
        }
    }
    if (!batch.empty()) feed_output(batch);
    // The reader only signals an empty queue turning non-empty: come back for the rest after the
    // window has had its turn (input, painting).
    if (more) QTimer::singleShot(0, this, [this] { pump(); });
}

void TerminalView::request_redraw() {
    // The first output after a quiet frame is painted at once (a typed character's echo shows
    // without waiting for a frame slot); output that keeps coming is painted once per frame.
    if (d_->frame_timer.isActive()) return;
    // With no output paint yet, the elapsed time counts as a full period, so the first output
    // paints immediately.
    const qint64 since = d_->output_frame.isValid() ? d_->output_frame.elapsed() : kFramePeriod.count();
    if (since >= kFramePeriod.count()) {
        d_->output_frame.start();
        // Painted now rather than queued behind other terminals' output in the event loop.
        if (isVisible())
            repaint();
        else
            update();
    } else {
        // Otherwise the timer waits out the rest of the period: 5 ms after the last output paint,
        // it waits kFramePeriod minus 5 ms.
        d_->frame_timer.start(static_cast<int>(kFramePeriod.count() - since));
    }
}

void TerminalView::drain_events() {
    for (TerminalEvent& ev : d_->events->drain()) {
        switch (ev.kind) {
            // Title events replace the title; kinds other than Title and Exit are ignored.
            case TerminalEventKind::Title: d_->title = std::move(ev.text); break;
            case TerminalEventKind::Exit:
                // A copy runs: the hook may replace or drop itself (its owner going away).
                if (auto hook = d_->exit_hook) hook();
                break;
            default: break;
        }
    }
}

// ---- Blink ----

void TerminalView::blink_tick() {
    // Only a focused view whose cursor blinks toggles visibility. Otherwise a hidden cursor is
    // shown once, and a repaint happens only when something changed.
    if (d_->focused) {
        bool blinks;
        {
            std::lock_guard lock(d_->core->mutex());
            blinks = d_->core->term().cursor_appearance().blinking;
        }
        if (blinks) {
            d_->cursor_visible = !d_->cursor_visible;
            update();
        } else if (!d_->cursor_visible) {
            d_->cursor_visible = true;
            update();
        }
    } else if (!d_->cursor_visible) {
        d_->cursor_visible = true;
        update();
    }
}

// ---- Writing ----

void TerminalView::before_user_input() {
    // Typing shows the cursor and the newest output. Only a change of either is painted now: the
    // rest waits for the shell's echo, which a paint in between would only delay.
    bool changed = !d_->cursor_visible;
    d_->cursor_visible = true;
    {
        std::lock_guard lock(d_->core->mutex());
        // The display offset is read under the core mutex. Scrolling back is the only reason
        // besides a hidden cursor to repaint here.
        changed = changed || d_->core->term().display_offset() != 0;
    }
    d_->core->scroll_to_bottom();
    if (changed) update();
}

void TerminalView::write_to_pty(std::string_view bytes) {
    // Empty writes and a view without a writer send nothing.
    if (!bytes.empty() && d_->write) d_->write(bytes);
}

void TerminalView::paste_text(std::string_view text) {
    if (text.empty()) return;
    before_user_input();
    // The pasted bytes are shaped according to the terminal's current input modes.
    write_to_pty(input::paste_bytes(text, input_modes(d_->core->modes())));
}

void TerminalView::paste_from_clipboard() {
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) paste_text(utf8_of(text));
}

void TerminalView::copy_selection() {
    auto text = d_->core->selection_text();
    // No selection, or an empty one, leaves the clipboard untouched.
    if (text && !text->empty())
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
}

void TerminalView::on_file_drop(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    // The drop takes focus so that later typing goes to this view. The paths are turned into text
    // for the configured shell program.
    setFocus(Qt::OtherFocusReason);
    paste_text(input::dropped_paths_text(paths, d_->shell_program));
    update();
}

void TerminalView::insert_text(const QString& text) {
    // Committing text ends any composition. While the find bar is open, the text goes into its
    // query instead of to the shell. A repaint is needed when a composition box was showing.
    const bool had_marked = !d_->marked_text.isEmpty();
    d_->marked_text.clear();
    if (d_->find->is_open()) {
        d_->find->append_text(utf8_of(text));
        update();
        return;
    }
    if (!text.isEmpty()) {
        before_user_input();
        write_to_pty(input::typed_text_bytes(utf8_of(text)));
    }
    if (had_marked) update();
}

void TerminalView::select_all() {
    d_->core->select_all();
    update();
}

void TerminalView::clear_history() {
    d_->core->clear_history();
    d_->find->mark_dirty();
    update();
}

void TerminalView::menu_item(ContextMenuItem item) {
    // The menu is closed before its action runs.
    close_menu();
    switch (item) {
        case ContextMenuItem::Copy: copy_selection(); break;
        case ContextMenuItem::Paste: paste_from_clipboard(); break;
        case ContextMenuItem::SelectAll: d_->core->select_all(); break;
        case ContextMenuItem::Clear:
            clear_history();
            // After the history is cleared, a form-feed byte (0x0C) is sent to the shell.
            write_to_pty("\x0c");
            break;
    }
    update();
}

// ---- Context menu ----

void TerminalView::open_menu(QPointF at) {
    d_->menu = at;
    // adjustSize gives the menu its natural size before it is placed. placement receives the click
    // point and the view's size.
    d_->menu_widget->adjustSize();
    d_->menu_widget->move(TerminalContextMenu::placement(at, QSizeF(width(), height())));
    d_->menu_widget->show();
    // raise keeps the menu above the view's other children, such as the find bar.
    d_->menu_widget->raise();
    update();
}

void TerminalView::close_menu() {
    // Closing a menu that is not open does nothing, and triggers no repaint.
    if (!d_->menu) return;
    d_->menu.reset();
    d_->menu_widget->hide();
    update();
}

}  // namespace korvix
