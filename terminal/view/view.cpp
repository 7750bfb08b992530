/*
 * Shows a terminal emulator in a Qt widget and routes user input to the shell. The reader thread
 * only nudges the view through a shared mailbox. pump then drains the PTY output in batches under
 * a time budget into the core, and request_redraw paces the paints. paintEvent resizes the
 * emulator to the widget, repaints only the changed rows into a cached image, and draws the
 * cursor, the composition text and the menu colours over it. Keys, mouse, wheel, drops and
 * input-method text are encoded by the input helpers and sent through write_to_pty. Every touch of
 * the emulator's grid, selection or cursor happens under the core's mutex.
 */
#include "terminal/view/view.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/pty_stream.h"
#include "terminal/colors.h"
#include "terminal/input.h"
#include "terminal/input_drop.h"
#include "terminal/input_keys.h"
#include "terminal/input_mouse.h"
#include "terminal/input_paste.h"
#include "terminal/theme_colors.h"
#include "terminal/view/context_menu.h"
#include "terminal/view/find_bar.h"
#include "terminal/view/open_link.h"
#include "terminal/view/panel.h"
#include "terminal/view/render.h"

namespace korvix {

namespace {

using Clock = std::chrono::steady_clock;

// Underline and Beam map across directly; Block, and any value outside the listed cases, becomes a
// block.
vt::CursorShape core_shape(session::CursorShape s) {
    switch (s) {
        case session::CursorShape::Underline: return vt::CursorShape::Underline;
        case session::CursorShape::Beam: return vt::CursorShape::Beam;
        case session::CursorShape::Block: break;
    }
    return vt::CursorShape::Block;
}

// The two layers name the mouse modes differently: drag tracking becomes mouse_button and motion
// tracking becomes mouse_any.
input::InputModes input_modes(const vt::TerminalModes& m) {
    input::InputModes im;
    im.app_cursor = m.app_cursor;
    im.bracketed_paste = m.bracketed_paste;
    im.mouse_click = m.mouse_click;
    im.mouse_button = m.mouse_drag;
    im.mouse_any = m.mouse_motion;
    im.mouse_sgr = m.sgr_mouse;
    im.alt_screen = m.alt_screen;
    im.alt_scroll = m.alt_scroll;
    return im;
}

input::Modifiers modifiers_of(Qt::KeyboardModifiers m) {
    input::Modifiers mods;
    mods.ctrl = m & Qt::ControlModifier;
    mods.alt = m & Qt::AltModifier;
    mods.shift = m & Qt::ShiftModifier;
    mods.win = m & Qt::MetaModifier;
    return mods;
}

std::string utf8_of(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// The key's name as the encoders know it; nothing for keys that are only modifiers.
std::optional<std::string> key_name(int key, const QString& text) {
    switch (key) {
        case Qt::Key_Up: return "up";
        case Qt::Key_Down: return "down";
        case Qt::Key_Left: return "left";
        case Qt::Key_Right: return "right";
        case Qt::Key_Home: return "home";
        case Qt::Key_End: return "end";
        case Qt::Key_Insert: return "insert";
        case Qt::Key_Delete: return "delete";
        case Qt::Key_PageUp: return "pageup";
        case Qt::Key_PageDown: return "pagedown";
        // Backtab is named "tab"; keystroke_of adds the Shift that it implies.
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return "tab";
        case Qt::Key_Return:
        case Qt::Key_Enter: return "enter";
        case Qt::Key_Escape: return "escape";
        case Qt::Key_Backspace: return "backspace";
        case Qt::Key_Space: return "space";
        // Keys that only modify or lock give no name, so keystroke_of returns nothing and
        // keyPressEvent ignores the event.
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
        case Qt::Key_unknown: return std::nullopt;
        default: break;
    }
    // F keys are numbered from Key_F1, so Key_F5 becomes "f5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return std::string("f").append(std::to_string(key - Qt::Key_F1 + 1));
    // Printable ASCII keys come lowercased, since Qt reports letters by their upper-case code:
    // 0x41 gives "a".
    if (key >= 0x20 && key < 0x7F) return std::string(1, static_cast<char>(std::tolower(key)));
    // Qt's special keys lie at 0x01000000 and above, so this range holds only Unicode code points,
    // which are lowercased and encoded as UTF-8.
    if (key > 0x7F && key < 0x110000) {
        const char32_t c = static_cast<char32_t>(key);
        return utf8_of(QString::fromUcs4(&c, 1).toLower());
    }
    // A key of the platform without a character of its own.
    if (!text.isEmpty()) return "unidentified";
    return std::nullopt;
}

std::optional<input::Keystroke> keystroke_of(const QKeyEvent& e) {
    auto name = key_name(e.key(), e.text());
    if (!name) return std::nullopt;
    input::Keystroke k;
    k.key = std::move(*name);
    // key_text is set only when Qt supplied text for the key, and modifier-only keys never get
    // here.
    if (!e.text().isEmpty()) k.key_text = utf8_of(e.text());
    k.mods = modifiers_of(e.modifiers());
    // Shift is set even if the platform already reported it, so Backtab always encodes as
    // Shift+Tab.
    if (e.key() == Qt::Key_Backtab) k.mods.shift = true;
    return k;
}

// A one-byte name can only come from the printable ASCII branch of key_name, so this tells letter
// shortcuts apart from names such as "f5".
bool is_one_byte(const std::string& key) { return key.size() == 1; }

}  // namespace

// ---- Output mailbox: the reader thread posts to the view while it exists ----

struct PumpMailbox {
    // Guards both fields, and the destructor takes it to detach the view.
    std::mutex mutex;
    // Cleared by the destructor, after which post does nothing even though the reader may still
    // call it.
    TerminalView* target = nullptr;
    // Coalesces wake-ups: while a call is queued, further posts are dropped until
    // pump_from_mailbox clears the flag.
    bool posted = false;

    // Runs on the reader thread and never touches the view itself; it only queues a call onto the
    // view's thread.
    void post() {
        std::lock_guard lock(mutex);
        if (!target || posted) return;
        posted = true;
        // The QPointer re-checks the view when the queued call runs, in case the view was deleted
        // after queueing.
        QPointer<TerminalView> view(target);
        QMetaObject::invokeMethod(
            target, [view] { if (view) view->pump_from_mailbox(); }, Qt::QueuedConnection);
    }
};

struct TerminalView::Impl {
    session::TerminalConfig config;
    ColorTable table;
    // Shared with the core, which sends title and exit events that drain_events consumes during
    // paint.
    std::shared_ptr<TerminalEventQueue> events = std::make_shared<TerminalEventQueue>();
    std::unique_ptr<TerminalCore> core;
    WriteFn write;
    // Held through a shared pointer because the reader's callback keeps its own copy, so it
    // outlives the view while the reader runs.
    std::shared_ptr<PumpMailbox> mailbox = std::make_shared<PumpMailbox>();
    std::unique_ptr<platform::PtyOutput> output;
    // Set once the reader reports the end of output; pump then does nothing.
    bool output_ended = false;

    GridRenderer renderer;
    // The renderer's font is set lazily at the next paint, which also measures the real cell size.
    bool font_dirty = true;
    // The estimates stand in for the measured cell in cursor_bounds until the first paint.
    float metrics[4] = {0, 0, 0, 0};  // font size, estimated cell width and height, line height

    ResizeHook resize_hook;
    std::function<void()> exit_hook;
    std::string title;
    TerminalGeometry geometry;

    bool option_as_meta = false;
    bool copy_on_select = false;
    std::string shell_program;
    std::function<void(const std::string&)> link_opener;
    std::function<bool(const QKeyEvent&)> reserved_keys;

    bool cursor_visible = true;
    bool focused = false;
    bool selecting = false;
    // Carries the part of a wheel movement too small to make a whole step into the next wheel
    // event.
    float scroll_accumulator = 0;
    // Holds the point the menu was opened at; a value means the menu is open.
    std::optional<QPointF> menu;
    TerminalContextMenu* menu_widget = nullptr;
    std::optional<HoveredLink> hovered_link;
    QString marked_text;
    FindBar* find = nullptr;

    // Click counting (Qt has no triple click).
    QElapsedTimer last_press;
    QPointF last_press_pos;
    // Counts presses close together in time and place: 1 simple, 2 semantic, 3 or more whole-line
    // selection.
    int clicks = 0;

    // Frame pacing and timers.
    QTimer frame_timer, blink_timer, sync_timer;
    // When output last asked for a paint; paints for keys, the cursor or the mouse do not count.
    QElapsedTimer output_frame;

    // Cached grid image and what it was painted with.
    QImage cache;
    // False forces the next paint to redraw every row into the cache.
    bool cache_valid = false;
    FrameColors colors, last_colors;
    vt::DynamicColors colors_dynamic{};
    bool colors_valid = false;
    std::optional<vt::SelectionRange> last_selection;
    SearchMatches last_matches;
    std::optional<size_t> last_current;
    std::optional<HoveredLink> last_link;
    QRectF last_cursor_rect;
    // Counts paint events, and rows_painted counts the rows redrawn by the last one.
    int paints = 0;
    size_t rows_painted = 0;
};

TerminalView::TerminalView(const session::TerminalConfig& config, std::unique_ptr<platform::PtyReader> reader,
                           WriteFn write, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Impl>()) {
    setObjectName("terminal-view");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    setMinimumSize(1, 1);

    d_->config = config;
    d_->table = color_table_from_palette(config.colors);
    // Columns and rows are at least 1, and the scrollback is clamped to fit 32 bits.
    d_->core = std::make_unique<TerminalCore>(static_cast<size_t>(std::max<uint64_t>(1, config.columns)),
                                              static_cast<size_t>(std::max<uint64_t>(1, config.rows)), d_->events,
                                              static_cast<uint32_t>(std::min<uint64_t>(config.scrollback, UINT32_MAX)),
                                              core_shape(config.cursor_shape), config.cursor_blinking);
    // Colour queries answer what is painted.
    d_->core->set_query_colors(query_colors_of(d_->table));
    d_->metrics[0] = config.font_size;
    // The width estimate is 0.6 of the font size and the height 1.4 of it: a 14-point font gives
    // 8.4 by 19.6.
    d_->metrics[1] = 0.6f * config.font_size;
    d_->metrics[2] = 1.4f * config.font_size;
    d_->metrics[3] = config.line_height;
    d_->write = std::move(write);
    // Answers to the shell's queries travel with the input, never as typed text.
    d_->core->set_reply_writer([this](std::string_view r) { write_to_pty(r); });
    d_->find = new FindBar(*d_->core, this);
    d_->find->set_on_changed([this] { update(); });
    d_->link_opener = [](const std::string& url) { open_link(url); };

    // The frame timer is single-shot. When it fires, the output frame clock restarts, so output
    // that keeps coming waits for the next slot.
    d_->frame_timer.setSingleShot(true);
    connect(&d_->frame_timer, &QTimer::timeout, this, [this] {
        d_->output_frame.start();
        update();
    });
    d_->blink_timer.setInterval(kBlinkMs);
    connect(&d_->blink_timer, &QTimer::timeout, this, [this] { blink_tick(); });
    d_->blink_timer.start();
    // Fires when a synchronized update's deadline passes, forcing the held frame out.
    d_->sync_timer.setSingleShot(true);
    connect(&d_->sync_timer, &QTimer::timeout, this, [this] {
        d_->core->flush_sync();
        request_redraw();
    });

    d_->menu_widget = new TerminalContextMenu([this](ContextMenuItem item) { menu_item(item); }, this);
    d_->menu_widget->hide();

    // The target is set before the reader starts, so its first post can land.
    d_->mailbox->target = this;
    if (reader) {
        // If the reader fails to start, an Exit event is queued right away and the next paint runs
        // the exit hook.
        auto started = platform::PtyOutput::start(std::move(reader), [mb = d_->mailbox] { mb->post(); });
        if (started) d_->output = std::move(*started);
        else d_->events->send({TerminalEventKind::Exit, {}});  // nothing will ever arrive
    }
}

TerminalView::~TerminalView() {
    {
        // The view is detached first, so the reader's posts stop queueing calls to it before the
        // reader is joined.
        std::lock_guard lock(d_->mailbox->mutex);
        d_->mailbox->target = nullptr;
    }
    d_->output.reset();  // stops and joins the reader
    d_->events->close();
    // The children that hold the core go before it.
    delete d_->find;
    delete d_->menu_widget;
}

// When the input side fails to start, the returned writer drops every byte. Copies of the writer
// share one PtyInput through the shared pointer.
TerminalView::WriteFn TerminalView::console_writer(std::unique_ptr<platform::PtyWriter> writer) {
    auto started = platform::PtyInput::start(std::move(writer));
    if (!started) return [](std::string_view) {};
    std::shared_ptr<platform::PtyInput> in(std::move(*started));
    return [in](std::string_view bytes) { in->write(bytes); };
}

// ---- Hooks and options ----

void TerminalView::on_resize(ResizeHook hook) { d_->resize_hook = std::move(hook); }
void TerminalView::on_exit(std::function<void()> hook) { d_->exit_hook = std::move(hook); }

// A font change is only marked here and applied at the next paint. The colour table, query colours
// and core options take effect at once, and the whole cache is repainted.
void TerminalView::apply_config(const session::TerminalConfig& config) {
    const bool font_changed = config.font_family != d_->config.font_family ||
                              config.font_size != d_->config.font_size ||
                              config.line_height != d_->config.line_height;
    d_->metrics[0] = config.font_size;
    d_->metrics[3] = config.line_height;
    d_->table = color_table_from_palette(config.colors);
    d_->core->set_query_colors(query_colors_of(d_->table));
    d_->colors_valid = false;
    // The scrollback is clamped to 32 bits, as in the constructor.
    d_->core->set_options(static_cast<uint32_t>(std::min<uint64_t>(config.scrollback, UINT32_MAX)),
                          core_shape(config.cursor_shape), config.cursor_blinking);
    d_->config = config;
    if (font_changed) d_->font_dirty = true;
    d_->cache_valid = false;
    update();
}

const session::TerminalConfig& TerminalView::config() const { return d_->config; }
void TerminalView::set_option_as_meta(bool on) { d_->option_as_meta = on; }
void TerminalView::set_copy_on_select(bool on) { d_->copy_on_select = on; }
bool TerminalView::option_as_meta() const { return d_->option_as_meta; }
bool TerminalView::copy_on_select() const { return d_->copy_on_select; }
void TerminalView::set_shell_program(std::string program) { d_->shell_program = std::move(program); }
void TerminalView::set_link_opener(std::function<void(const std::string&)> opener) {
    d_->link_opener = std::move(opener);
}

void TerminalView::set_reserved_keys(std::function<bool(const QKeyEvent&)> is_reserved) {
    d_->reserved_keys = std::move(is_reserved);
}

void TerminalView::set_chrome(const ViewChrome& chrome) {
    // Only the context menu takes the chrome's shadow.
    if (chrome.cast_shadow) chrome.cast_shadow(d_->menu_widget);
}

// ---- State ----

TerminalCore& TerminalView::core() { return *d_->core; }
const std::string& TerminalView::title() const { return d_->title; }
std::optional<std::string> TerminalView::cwd() const { return d_->core->cwd(); }
TerminalGeometry TerminalView::geometry_snapshot() const { return d_->geometry; }
bool TerminalView::cursor_visible() const { return d_->cursor_visible; }
// Compares with the window's focus widget, so it stays true while the window itself is inactive.
bool TerminalView::has_focus_in_window() const { return window()->focusWidget() == this; }
const std::optional<HoveredLink>& TerminalView::hovered_link() const { return d_->hovered_link; }
std::optional<QPointF> TerminalView::menu_point() const { return d_->menu; }
const QString& TerminalView::marked_text() const { return d_->marked_text; }
int TerminalView::paint_count() const { return d_->paints; }
size_t TerminalView::rows_painted_last() const { return d_->rows_painted; }
FindBar* TerminalView::find_bar() const { return d_->find; }

// ---- Output ----

void TerminalView::feed_output(std::string_view bytes) {
    // Each batch marks the find results stale, since new output can change what matches.
    d_->core->process_output(bytes);
    d_->find->mark_dirty();
    // A pending synchronized update re-arms the sync timer one millisecond past the remaining
    // time: 7.9 ms left truncates to 7 and gives 8. A deadline already past gives 1.
    if (auto deadline = d_->core->sync_deadline()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
        d_->sync_timer.start(static_cast<int>(std::max<int64_t>(0, left.count()) + 1));
    }
    request_redraw();
}

void TerminalView::pump_from_mailbox() {
    {
        std::lock_guard lock(d_->mailbox->mutex);
        // Cleared before pumping, so output that arrives during the pump posts a fresh wake-up.
        d_->mailbox->posted = false;
    }
    pump();
}

void TerminalView::pump() {
    if (!d_->output || d_->output_ended) return;
    // The budget bounds one pump so a flood of output cannot hold up input and painting.
    const auto deadline = Clock::now() + kPumpBudget;
    std::string batch;
    bool more = false;
    while (auto item = d_->output->pop()) {
        // Output gathered before the end is parsed before the Exit event is sent.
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
        // Batches are fed in pieces of at least 16 KiB: four 5 KiB chunks are fed together once
        // the fourth brings them to 20 KiB.
        if (batch.size() >= 16 * 1024) {
            feed_output(batch);
            batch.clear();
        }
        // The budget is checked after each chunk, so at least one chunk is taken per pump.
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
    // A clock that was never started counts as a full period, so the first output paints at once.
    const qint64 since = d_->output_frame.isValid() ? d_->output_frame.elapsed() : kFramePeriod.count();
    if (since >= kFramePeriod.count()) {
        d_->output_frame.start();
        // Painted now rather than queued behind other terminals' output in the event loop.
        if (isVisible()) repaint();
        else update();
    } else {
        // Otherwise the paint waits out the rest of the period: with a 16 ms period and the last
        // output paint 5 ms ago, the timer is set to 11 ms.
        d_->frame_timer.start(static_cast<int>(kFramePeriod.count() - since));
    }
}

// Runs at the start of every paint. Only title and exit events act here; other kinds are dropped.
void TerminalView::drain_events() {
    for (TerminalEvent& ev : d_->events->drain()) {
        switch (ev.kind) {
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
    // While focused, a blinking cursor toggles each tick and a steady one is turned back on.
    // Without focus the cursor is forced visible, and the paint shows it as an outline.
    if (d_->focused) {
        bool blinks;
        {
            // The lock covers only the style read, not the repaint request.
            std::lock_guard lock(d_->core->mutex());
            blinks = d_->core->term().cursor_style().blinking;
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

// ---- Painting ----

void TerminalView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The cached image is rebuilt at the next paint, which also recomputes the grid size from the
    // new widget size.
    d_->cache_valid = false;
}

void TerminalView::paintEvent(QPaintEvent*) {
    ++d_->paints;
    drain_events();
    // Losing focus closes an open menu here rather than in focusOutEvent.
    d_->focused = has_focus_in_window();
    if (!d_->focused && d_->menu) close_menu();
    // The find results are recomputed if output or history changes marked them stale.
    d_->find->refresh_if_stale();

    const session::TerminalConfig& cfg = d_->config;
    if (d_->font_dirty) {
        d_->renderer.set_font(QString::fromStdString(cfg.font_family), cfg.font_size, cfg.line_height);
        d_->font_dirty = false;
        d_->cache_valid = false;
    }
    const float cw = d_->renderer.cell_width(), ch = d_->renderer.cell_height();
    const auto& m = cfg.margins;
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    d_->geometry = {0, 0, w, h, m.left, m.top, cw, ch};
    // Whole cells that fit, capped at 65535 and never below 1: 800 px across 8.4 px cells gives 95
    // columns, and a zero cell size gives 1.
    auto cells = [](float space, float cell) {
        const float q = cell > 0 ? space / cell : 0.0f;
        return q >= 1.0f ? static_cast<size_t>(std::min(q, 65535.0f)) : size_t{1};
    };
    const size_t cols = cells(w - m.left - m.right, cw);
    const size_t rows = cells(h - m.top - m.bottom, ch);

    // The cache is sized in device pixels: 800 by 600 at a ratio of 1.5 gives 1200 by 900.
    const qreal dpr = devicePixelRatioF();
    const QSize image_size(std::max(1, static_cast<int>(std::ceil(width() * dpr))),
                           std::max(1, static_cast<int>(std::ceil(height() * dpr))));
    if (d_->cache.size() != image_size || d_->cache.devicePixelRatioF() != dpr) {
        d_->cache = QImage(image_size, QImage::Format_ARGB32_Premultiplied);
        d_->cache.setDevicePixelRatio(dpr);
        d_->cache_valid = false;
    }

    QPainter out(this);
    // The lock is held for the rest of the paint, covering the grid, the cursor and the menu
    // state.
    std::lock_guard lock(d_->core->mutex());
    vt::Terminal& term = d_->core->term();
    if (term.columns() != cols || term.screen_lines() != rows) {
        // The console first, then the emulator, so the shell's redraw meets the new grid.
        if (d_->resize_hook) d_->resize_hook(cols, rows);
        term.resize(cols, rows);
    }
    // The Qt colours are rebuilt only when the table or the shell's dynamic colours change.
    if (!d_->colors_valid || !(term.dynamic_colors() == d_->colors_dynamic)) {
        d_->colors_dynamic = term.dynamic_colors();
        d_->colors = FrameColors::build(d_->table, d_->colors_dynamic);
        d_->colors_valid = true;
    }
    const FrameColors& colors = d_->colors;
    // Taking the damage clears it, so the next paint sees only changes made after this one.
    const vt::Terminal::Damage damage = term.take_damage();

    GridOverlay overlay;
    overlay.selection = term.selection_range();
    const SearchMatches matches = d_->find->matches();
    overlay.matches = matches.get();
    overlay.current_match = d_->find->current();
    overlay.hovered_link = d_->hovered_link;

    const size_t offset = term.display_offset();
    std::vector<bool> dirty(rows, false);
    // A fresh cache, whole-grid damage, a palette change, or any change in the find matches or the
    // current match forces every row to be repainted.
    bool full = !d_->cache_valid || damage.full || !(colors.indexed == d_->last_colors.indexed) ||
                !(colors.named == d_->last_colors.named) || d_->last_matches != matches ||
                d_->last_current != overlay.current_match;
    // Lines are in grid numbering, where history lines are negative. Adding the display offset
    // gives the row on screen: offset 10 puts line -3 on row 7. Lines off the screen are skipped.
    auto mark_lines = [&](int32_t from, int32_t to) {
        for (int32_t l = from; l <= to; ++l) {
            const int64_t r = static_cast<int64_t>(l) + static_cast<int64_t>(offset);
            if (r >= 0 && r < static_cast<int64_t>(rows)) dirty[static_cast<size_t>(r)] = true;
        }
    };
    if (!full) {
        // Damage is by screen line; scrolled back, line l shows `offset` rows lower.
        for (size_t l = 0; l < damage.rows.size(); ++l)
            if (damage.rows[l] && l + offset < rows) dirty[l + offset] = true;
        // A changed selection repaints the rows of both the old and the new span, so the old
        // highlight is erased.
        if (d_->last_selection.has_value() != overlay.selection.has_value() ||
            (overlay.selection && (overlay.selection->start != d_->last_selection->start ||
                                   overlay.selection->end != d_->last_selection->end))) {
            if (d_->last_selection) mark_lines(d_->last_selection->start.line, d_->last_selection->end.line);
            if (overlay.selection) mark_lines(overlay.selection->start.line, overlay.selection->end.line);
        }
        // A changed hovered link likewise repaints the old and the new link's lines.
        if (d_->last_link != overlay.hovered_link) {
            if (d_->last_link) mark_lines(d_->last_link->start.line, d_->last_link->end.line);
            if (overlay.hovered_link) mark_lines(overlay.hovered_link->start.line, overlay.hovered_link->end.line);
        }
    }
    GridPlacement at{m.left, m.top, cw, ch};
    size_t painted = 0;
    {
        QPainter p(&d_->cache);
        if (full) {
            // Row bands cover the whole width, the margins included.
            d_->renderer.paint_rows(p, term, colors, at, overlay, 0, rows, 0, w);
            painted = rows;
        } else {
            // Runs of adjacent dirty rows go to the renderer in one call: dirty rows 2, 3, 4 and 7
            // give the ranges [2, 5) and [7, 8), and four rows painted.
            for (size_t r = 0; r < rows;) {
                if (!dirty[r]) {
                    ++r;
                    continue;
                }
                size_t e = r;
                while (e < rows && dirty[e]) ++e;
                d_->renderer.paint_rows(p, term, colors, at, overlay, r, e, 0, w);
                painted += e - r;
                r = e;
            }
        }
    }
    // Records what the cache now shows, so the next paint can find what changed.
    d_->cache_valid = true;
    d_->last_colors = colors;
    d_->last_selection = overlay.selection;
    d_->last_matches = matches;
    d_->last_current = overlay.current_match;
    d_->last_link = overlay.hovered_link;
    d_->rows_painted = painted;

    out.drawImage(QPointF(0, 0), d_->cache);

    // The cursor, over the cached grid.
    const vt::CursorStyle style = term.cursor_style();
    // The cursor is drawn only at the bottom of the history, when the shell shows it and its shape
    // is not hidden.
    if (offset == 0 && term.modes().show_cursor && style.shape != vt::CursorShape::Hidden) {
        CursorLook look = CursorLook::Hidden;
        // Without focus, or for a hollow block, the outline is drawn whatever the blink phase. A
        // focused cursor in its off phase passes the Hidden look.
        if (!d_->focused || style.shape == vt::CursorShape::HollowBlock) {
            look = CursorLook::Outline;
        } else if (d_->cursor_visible) {
            look = style.shape == vt::CursorShape::Beam        ? CursorLook::Beam
                   : style.shape == vt::CursorShape::Underline ? CursorLook::Underline
                                                               : CursorLook::Block;
        }
        d_->renderer.paint_cursor(out, term, colors, at, look);
    }
    // Input methods keep their candidate window at the cursor.
    if (d_->focused) {
        // The rectangle uses the cursor's grid position at the measured cell size.
        const QRectF cursor_rect(m.left + term.cursor().column * cw, m.top + term.cursor().line * ch, cw, ch);
        if (cursor_rect != d_->last_cursor_rect) {
            d_->last_cursor_rect = cursor_rect;
            // Only a moved rectangle notifies the input method, queued so the query runs after
            // this paint.
            QMetaObject::invokeMethod(
                this, [] { QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle); }, Qt::QueuedConnection);
        }
    }
    // Composition text is drawn over the grid only when the find bar is closed, because the find
    // bar takes typed text while it is open.
    if (!d_->find->is_open() && !d_->marked_text.isEmpty())
        d_->renderer.paint_marked_text(out, term, colors, at, d_->marked_text);

    // The context menu follows the terminal's colours.
    if (d_->menu) {
        // set_colors and set_copy_enabled restyle only on change, so repeated paints cost little.
        d_->menu_widget->set_colors(QColor::fromRgba(colors.foreground), QColor::fromRgba(colors.background));
        d_->menu_widget->set_copy_enabled(!term.selection_empty());
    }
    if (d_->find->is_open())
        d_->find->set_colors(find_bar_colors(QColor::fromRgba(colors.foreground), QColor::fromRgba(colors.background)));
}

// ---- Writing ----

void TerminalView::before_user_input() {
    // Typing shows the cursor and the newest output. Only a change of either is painted now: the
    // rest waits for the shell's echo, which a paint in between would only delay.
    bool changed = !d_->cursor_visible;
    d_->cursor_visible = true;
    {
        std::lock_guard lock(d_->core->mutex());
        changed = changed || d_->core->term().display_offset() != 0;
    }
    // The scroll to the bottom always happens; only the repaint depends on a change.
    d_->core->scroll_to_bottom();
    if (changed) update();
}

void TerminalView::write_to_pty(std::string_view bytes) {
    // Empty writes and a view without a writer drop the bytes.
    if (!bytes.empty() && d_->write) d_->write(bytes);
}

void TerminalView::paste_text(std::string_view text) {
    if (text.empty()) return;
    before_user_input();
    // The current modes decide the encoding, for example whether bracketed paste wraps the text.
    write_to_pty(input::paste_bytes(text, input_modes(d_->core->modes())));
}

void TerminalView::paste_from_clipboard() {
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) paste_text(utf8_of(text));
}

void TerminalView::copy_selection() {
    auto text = d_->core->selection_text();
    // Nothing reaches the clipboard when there is no selection or its text is empty.
    if (text && !text->empty()) QGuiApplication::clipboard()->setText(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
}

void TerminalView::on_file_drop(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    setFocus(Qt::OtherFocusReason);
    // The paths are formatted for the configured shell program, then sent as a paste.
    paste_text(input::dropped_paths_text(paths, d_->shell_program));
    update();
}

// Any composition ends when text is committed, so the marked text is cleared first.
void TerminalView::insert_text(const QString& text) {
    const bool had_marked = !d_->marked_text.isEmpty();
    d_->marked_text.clear();
    // With the find bar open, the text goes to the query and nothing reaches the shell.
    if (d_->find->is_open()) {
        d_->find->append_text(utf8_of(text));
        update();
        return;
    }
    if (!text.isEmpty()) {
        before_user_input();
        write_to_pty(input::typed_text_bytes(utf8_of(text)));
    }
    // Typed text waits for the shell's echo to repaint; only a cleared composition needs a paint
    // now.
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
    // The menu closes before the action runs.
    close_menu();
    switch (item) {
        case ContextMenuItem::Copy: copy_selection(); break;
        case ContextMenuItem::Paste: paste_from_clipboard(); break;
        case ContextMenuItem::SelectAll: d_->core->select_all(); break;
        case ContextMenuItem::Clear:
            clear_history();
            // After clearing history, the byte that Ctrl+L produces is sent, so the shell can
            // redraw its screen.
            write_to_pty("\x0c");
            break;
    }
    update();
}

QRectF TerminalView::cursor_bounds() const {
    vt::GridPoint cur;
    {
        std::lock_guard lock(d_->core->mutex());
        cur = d_->core->term().cursor();
    }
    // The measured cell once painted; the estimate from the font size before that.
    float cw = d_->geometry.cell_width, ch = d_->geometry.cell_height;
    // A measured cell of 1 px or less, as before the first paint, falls back to the estimates: a
    // 14-point font gives 8.4 px wide.
    if (!(cw > 1.0f)) cw = d_->metrics[1] > 1.0f ? d_->metrics[1] : 0.6f * d_->config.font_size;
    if (!(ch > 1.0f)) ch = d_->metrics[2] > 1.0f ? d_->metrics[2] : d_->config.font_size * d_->config.line_height;
    return QRectF(d_->config.margins.left + cur.column * cw, d_->config.margins.top + cur.line * ch, cw, ch);
}

// ---- Context menu ----

void TerminalView::open_menu(QPointF at) {
    d_->menu = at;
    // The menu is sized to its rows before it is moved into place.
    d_->menu_widget->adjustSize();
    // The clamp is against the view's size, with the point already in view coordinates.
    d_->menu_widget->move(TerminalContextMenu::placement(at, QSizeF(width(), height())));
    d_->menu_widget->show();
    d_->menu_widget->raise();
    update();
}

void TerminalView::close_menu() {
    // Closing an already closed menu does nothing, not even a repaint.
    if (!d_->menu) return;
    d_->menu.reset();
    d_->menu_widget->hide();
    update();
}

// ---- Find ----

bool TerminalView::find_open() const { return d_->find->is_open(); }

void TerminalView::open_find() {
    // When the find bar is already open, its query is kept. Otherwise it is seeded with the
    // selected text, if there is any.
    d_->find->open(d_->find->is_open() ? std::nullopt : d_->core->selection_text());
    // The colours are those of the last painted frame, and each later paint refreshes them while
    // the bar is open.
    d_->find->set_colors(
        find_bar_colors(QColor::fromRgba(d_->last_colors.foreground), QColor::fromRgba(d_->last_colors.background)));
    update();
}

void TerminalView::close_find() {
    d_->find->close();
    update();
}

// ---- Keys ----

bool TerminalView::focusNextPrevChild(bool) { return false; }

bool TerminalView::event(QEvent* e) {
    // Accepting a ShortcutOverride makes Qt deliver the key to keyPressEvent instead of firing a
    // shortcut. Keys the host reserves, and keys with no name, are left to shortcuts.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (d_->reserved_keys && d_->reserved_keys(*k)) return QWidget::event(e);
        auto ks = keystroke_of(*k);
        if (!ks) return QWidget::event(e);
        // Ctrl+Shift+F, C and V are the view's own keys; keyPressEvent handles them before
        // anything else.
        const bool view_key = ks->mods.ctrl && ks->mods.shift && !ks->mods.alt && is_one_byte(ks->key) &&
                              (ks->key == "f" || ks->key == "c" || ks->key == "v");
        // The key is claimed if it types text, encodes to bytes in the current modes, or the find
        // bar is open, matching what keyPressEvent would do with it.
        const bool consumed = view_key || input::goes_to_text_input(*ks, d_->option_as_meta) ||
                              !input::keystroke_to_bytes(*ks, input_modes(d_->core->modes())).empty() ||
                              d_->find->is_open();
        if (consumed) {
            e->accept();
            return true;
        }
        return QWidget::event(e);
    }
    return QWidget::event(e);
}

void TerminalView::keyPressEvent(QKeyEvent* e) {
    auto ks = keystroke_of(*e);
    // A modifier-only key can start or end Ctrl-hovering over a link, so the hover is refreshed
    // before the key is ignored.
    if (!ks) {
        update_hovered_link(mapFromGlobal(QCursor::pos()), e->modifiers());
        e->ignore();
        return;
    }
    const input::Modifiers& mods = ks->mods;
    // An open menu closes on any key; Escape does nothing else.
    if (d_->menu) {
        close_menu();
        if (ks->key == "escape") {
            e->accept();
            return;
        }
    }
    // These shortcuts work whether or not the find bar is open; Ctrl+Shift+V pastes into the query
    // while the bar is open.
    if (is_one_byte(ks->key) && mods.ctrl && mods.shift && !mods.alt) {
        if (ks->key == "f") {
            open_find();
            e->accept();
            return;
        }
        if (ks->key == "c") {
            copy_selection();
            e->accept();
            return;
        }
        if (ks->key == "v") {
            if (d_->find->is_open()) {
                d_->find->paste_text(utf8_of(QGuiApplication::clipboard()->text()));
                update();
            } else {
                paste_from_clipboard();
            }
            e->accept();
            return;
        }
    }
    if (d_->find->is_open()) {
        const bool plain = !mods.ctrl && !mods.alt && !mods.win;
        // Shift+Enter is tested first, so the next branch's plain Enter test only ever sees Enter
        // without Shift.
        if ((ks->key == "up" && plain) || (ks->key == "enter" && mods.shift)) {
            d_->find->previous();
            e->accept();
            return;
        }
        if ((ks->key == "down" && plain) || ks->key == "enter") {
            d_->find->next();
            e->accept();
            return;
        }
        if (ks->key == "escape") {
            close_find();
            e->accept();
            return;
        }
        if (ks->key == "backspace") {
            // The flag tells the find bar whether Alt or Win was held.
            d_->find->backspace(mods.alt || mods.win);
            update();
            e->accept();
            return;
        }
    }
    // Text keys go through insert_text, which routes them to the find query while the bar is open.
    if (input::goes_to_text_input(*ks, d_->option_as_meta)) {
        insert_text(e->text());
        e->accept();
        return;
    }
    // While the find bar is open, other keys are swallowed so none reach the shell.
    if (d_->find->is_open()) {
        e->accept();
        return;
    }
    const std::string bytes = input::keystroke_to_bytes(*ks, input_modes(d_->core->modes()));
    // A key with no encoding is ignored and left for the parent widgets.
    if (bytes.empty()) {
        e->ignore();
        return;
    }
    before_user_input();
    write_to_pty(bytes);
    e->accept();
}

void TerminalView::keyReleaseEvent(QKeyEvent* e) {
    // Releasing Ctrl ends a link hover without the mouse moving.
    update_hovered_link(mapFromGlobal(QCursor::pos()), e->modifiers());
    QWidget::keyReleaseEvent(e);
}

// ---- Mouse ----

namespace {

// Copies the on-screen grid size and the scroll offset, so pixel positions map to grid lines in
// history too.
input::GridMetrics grid_metrics(const TerminalGeometry& g, const vt::Terminal& term) {
    input::GridMetrics m;
    m.origin_x = g.grid_x;
    m.origin_y = g.grid_y;
    m.cell_width = g.cell_width;
    m.cell_height = g.cell_height;
    m.columns = static_cast<int>(term.columns());
    m.screen_lines = static_cast<int>(term.screen_lines());
    m.display_offset = static_cast<int>(term.display_offset());
    return m;
}

}  // namespace

input::PointerCell TerminalView::pointer_cell(QPointF pos) const {
    // The lock is taken here, so callers must not already hold the core's mutex.
    std::lock_guard lock(d_->core->mutex());
    return input::pixel_to_grid_point(grid_metrics(d_->geometry, d_->core->term()), static_cast<float>(pos.x()),
                                      static_cast<float>(pos.y()));
}

void TerminalView::update_hovered_link(QPointF pos, Qt::KeyboardModifiers qmods) {
    std::optional<HoveredLink> link;
    // The right and bottom edges count as inside.
    const bool inside = pos.x() >= 0 && pos.y() >= 0 && pos.x() <= width() && pos.y() <= height();
    // Links are found only with Ctrl held and no selection drag in progress. pointer_cell runs
    // before this lock is taken, because it takes the same mutex itself.
    if ((qmods & Qt::ControlModifier) && inside && !d_->selecting) {
        const input::PointerCell at = pointer_cell(pos);
        std::lock_guard lock(d_->core->mutex());
        link = link_at_point(d_->core->term(), vt::GridPoint{at.line, static_cast<uint32_t>(at.column)});
    }
    // An unchanged hover skips the cursor change and the repaint.
    if (link == d_->hovered_link) return;
    d_->hovered_link = std::move(link);
    if (d_->hovered_link) setCursor(Qt::PointingHandCursor);
    else unsetCursor();
    update();
}

void TerminalView::mousePressEvent(QMouseEvent* e) {
    // Qt has no triple click: count presses close in time and place.
    const bool again = d_->last_press.isValid() &&
                       d_->last_press.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                       (e->position() - d_->last_press_pos).manhattanLength() <
                           QGuiApplication::styleHints()->startDragDistance();
    // The count keeps rising past 3; anything from 3 up selects whole lines.
    d_->clicks = again ? d_->clicks + 1 : 1;
    d_->last_press.start();
    d_->last_press_pos = e->position();
    press(e, d_->clicks);
}

// Qt delivers a quick second press as a double click, so it is counted here like any press.
void TerminalView::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void TerminalView::press(QMouseEvent* e, int clicks) {
    const QPointF pos = e->position();
    const input::Modifiers mods = modifiers_of(e->modifiers());
    e->accept();
    if (e->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        close_menu();
        const input::PointerCell at = pointer_cell(pos);
        const vt::GridPoint point{at.line, static_cast<uint32_t>(at.column)};
        // A Ctrl-click on a link opens it and does nothing else; elsewhere the click goes on as
        // usual.
        if (mods.ctrl) {
            std::optional<HoveredLink> link;
            {
                std::lock_guard lock(d_->core->mutex());
                link = link_at_point(d_->core->term(), point);
            }
            if (link) {
                if (d_->link_opener) d_->link_opener(link->url);
                return;
            }
        }
        const input::InputModes modes = input_modes(d_->core->modes());
        // When the application takes the mouse, the press is reported and no selection starts.
        if (input::reports_mouse(mods, modes)) {
            write_to_pty(input::mouse_button_report(input::MouseButton::Left, true, at.column, at.row, mods, modes));
            update();
            return;
        }
        const vt::SelectionKind kind = clicks == 1   ? vt::SelectionKind::Simple
                                       : clicks == 2 ? vt::SelectionKind::Semantic
                                                     : vt::SelectionKind::Lines;
        {
            std::lock_guard lock(d_->core->mutex());
            // The selection anchors on the half of the cell that was hit, so a click on a cell's
            // right half starts after that cell.
            d_->core->term().start_selection(kind, point,
                                             at.side == input::Side::Right ? vt::Side::Right : vt::Side::Left);
        }
        d_->selecting = true;
        update();
    } else if (e->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        const input::InputModes modes = input_modes(d_->core->modes());
        if (input::reports_mouse(mods, modes)) {
            const input::PointerCell at = pointer_cell(pos);
            write_to_pty(input::mouse_button_report(input::MouseButton::Right, true, at.column, at.row, mods, modes));
            return;
        }
        // The offset of the geometry is subtracted to put the point in view coordinates;
        // paintEvent always sets it to 0, 0.
        open_menu(pos - QPointF(d_->geometry.x, d_->geometry.y));
    }
}

void TerminalView::mouseReleaseEvent(QMouseEvent* e) {
    const input::Modifiers mods = modifiers_of(e->modifiers());
    const input::InputModes modes = input_modes(d_->core->modes());
    e->accept();
    if (e->button() == Qt::LeftButton) {
        // The release is reported only when no selection drag is under way, and Shift is cleared
        // in the report.
        if (modes.mouse_reporting() && !d_->selecting) {
            const input::PointerCell at = pointer_cell(e->position());
            input::Modifiers no_shift = mods;
            no_shift.shift = false;
            write_to_pty(input::mouse_button_report(input::MouseButton::Left, false, at.column, at.row, no_shift, modes));
        } else if (d_->selecting) {
            d_->selecting = false;
            bool copy = false;
            {
                std::lock_guard lock(d_->core->mutex());
                vt::Terminal& term = d_->core->term();
                // A click that selected nothing leaves an empty selection object, which is removed
                // so no empty highlight remains.
                if (term.has_selection_object() && term.selection_empty()) term.clear_selection();
                else copy = term.has_selection_object() && d_->copy_on_select;
            }
            // The copy runs after the lock is released, since copy_selection reads through the
            // core again.
            if (copy) copy_selection();
            update();
        }
    } else if (e->button() == Qt::RightButton) {
        // The right button's release is reported under the same rule as its press.
        if (input::reports_mouse(mods, modes)) {
            const input::PointerCell at = pointer_cell(e->position());
            write_to_pty(input::mouse_button_report(input::MouseButton::Right, false, at.column, at.row, mods, modes));
        }
    }
}

void TerminalView::mouseMoveEvent(QMouseEvent* e) {
    update_hovered_link(e->position(), e->modifiers());
    if (!d_->selecting) return;
    // Moving without the left button means the release was missed, which ends the drag.
    if (e->buttons() & Qt::LeftButton) {
        const input::PointerCell at = pointer_cell(e->position());
        {
            std::lock_guard lock(d_->core->mutex());
            vt::Terminal& term = d_->core->term();
            if (term.has_selection_object())
                term.update_selection(vt::GridPoint{at.line, static_cast<uint32_t>(at.column)},
                                      at.side == input::Side::Right ? vt::Side::Right : vt::Side::Left);
        }
        update();
    } else {
        d_->selecting = false;
    }
}

void TerminalView::wheelEvent(QWheelEvent* e) {
    e->accept();
    const float ch = d_->geometry.cell_height;
    // Before the first paint the cell height is unknown, so wheel events do nothing.
    if (!(ch > 0)) return;
    // Qt on X11 delivers the wheel with Alt held as horizontal scrolling: take it as the
    // vertical wheel (with Alt) when it has no vertical part.
    QPoint pixels = e->pixelDelta(), angle = e->angleDelta();
    if ((e->modifiers() & Qt::AltModifier) && pixels.y() == 0 && angle.y() == 0) {
        pixels = pixels.transposed();
        angle = angle.transposed();
    }
    input::WheelDelta delta;
    // Pixel deltas are preferred. Otherwise one notch of 120 units scrolls the system's wheel line
    // count: with 3 lines, one notch gives 3.
    if (!pixels.isNull()) {
        delta.dy = static_cast<float>(pixels.y());
        delta.in_pixels = true;
    } else {
        delta.dy = static_cast<float>(angle.y()) / 120.0f *
                   static_cast<float>(QGuiApplication::styleHints()->wheelScrollLines());
    }
    // The accumulator carries any remainder that does not make a whole step, so slow scrolling
    // still adds up.
    const int steps = input::take_wheel_steps(d_->scroll_accumulator, delta, ch);
    if (steps == 0) return;
    const input::InputModes modes = input_modes(d_->core->modes());
    const input::PointerCell at = pointer_cell(e->position());
    const input::WheelAction action = input::wheel_action(steps, at, modifiers_of(e->modifiers()), modes);
    // The action may send bytes to the shell, scroll the history, or both.
    if (!action.bytes.empty()) write_to_pty(action.bytes);
    if (action.scroll_lines != 0) {
        d_->core->scroll_display(action.scroll_lines);
        update();
    }
}

// ---- Focus, drops, input methods ----

void TerminalView::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // The cursor shows at once on focus instead of waiting for the next blink tick.
    d_->cursor_visible = true;
    update();
}

void TerminalView::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    // Switching windows or opening a popup keeps the composition. Any other loss of focus commits
    // it, so the text reaches the shell or the find bar.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        if (!d_->marked_text.isEmpty()) QGuiApplication::inputMethod()->commit();
    }
    update();
}

void TerminalView::dragEnterEvent(QDragEnterEvent* e) {
    // Only drags that carry URLs are accepted.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TerminalView::dropEvent(QDropEvent* e) {
    std::vector<std::string> paths;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(utf8_of(url.toLocalFile()));
    // Drops with no local files are left unaccepted, and nothing is written.
    if (paths.empty()) return;
    e->acceptProposedAction();
    on_file_drop(paths);
}

void TerminalView::inputMethodEvent(QInputMethodEvent* e) {
    // Committed text goes to the shell (or the find query) once; a composition is only shown.
    if (!e->commitString().isEmpty()) insert_text(e->commitString());
    const QString preedit = e->preeditString();
    // The preedit is repainted only when it changes; an empty preedit removes the composition.
    if (preedit != d_->marked_text) {
        d_->marked_text = preedit;
        update();
    }
    e->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled: return true;
        // Both rectangles are the cursor cell, which places the candidate window at the cursor.
        case Qt::ImCursorRectangle: return cursor_bounds();
        case Qt::ImAnchorRectangle: return cursor_bounds();
        case Qt::ImFont: return d_->renderer.font();
        // The view offers no document text: an empty selection at offset 0.
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition:
        case Qt::ImAbsolutePosition: return 0;
        case Qt::ImSurroundingText:
        case Qt::ImCurrentSelection:
        case Qt::ImTextBeforeCursor:
        case Qt::ImTextAfterCursor: return QString();
        // The hints turn off prediction and automatic capitals.
        case Qt::ImHints: return static_cast<int>(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        case Qt::ImMaximumTextLength: return QVariant();
        default: break;
    }
    return QWidget::inputMethodQuery(query);
}

}  // namespace korvix
