#pragma once
// The private side of TerminalView, shared by the files that implement it: view.cpp (life,
// options, output, writing, the context menu), view_input.cpp (keys, input methods, mouse,
// wheel, drops), view_paint.cpp (frames) and view_find.cpp (what goes to the find bar).
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/pty_stream.h"
#include "terminal/colors.h"
#include "terminal/input.h"
#include "terminal/view/find_bar.h"
#include "terminal/view/render.h"
#include "terminal/view/view.h"

namespace korvix {

class TerminalContextMenu;

namespace view_detail {

// Qt's view of the keyboard and the emulator's modes, as the encoders take them.
input::InputModes input_modes(const vt::TerminalModes& m);
input::Modifiers modifiers_of(Qt::KeyboardModifiers m);
std::string utf8_of(const QString& s);

}  // namespace view_detail

// ---- Output mailbox: the reader thread posts to the view while it exists ----

struct PumpMailbox {
    std::mutex mutex;
    TerminalView* target = nullptr;
    bool posted = false;

    void post() {
        std::lock_guard lock(mutex);
        if (!target || posted) return;
        posted = true;
        QPointer<TerminalView> view(target);
        QMetaObject::invokeMethod(
            target,
            [view] {
                if (view) view->pump_from_mailbox();
            },
            Qt::QueuedConnection);
    }
};

struct TerminalView::Impl {
    session::TerminalConfig config;
    ColorTable table;
    std::shared_ptr<TerminalEventQueue> events = std::make_shared<TerminalEventQueue>();
    std::unique_ptr<TerminalCore> core;
    WriteFn write;
    std::shared_ptr<PumpMailbox> mailbox = std::make_shared<PumpMailbox>();
    std::unique_ptr<platform::PtyOutput> output;
    bool output_ended = false;

    GridRenderer renderer;
    bool font_dirty = true;
    // The cell guessed from the font size when the view was made: what input methods are told
    // until a frame has measured the font.
    float estimated_cell_width = 0, estimated_cell_height = 0;

    ResizeHook resize_hook;
    std::function<void()> exit_hook;
    std::string title;
    TerminalGeometry geometry;

    std::string shell_program;
    std::function<void(const std::string&)> link_opener;
    std::function<bool(const QKeyEvent&)> reserved_keys;

    bool cursor_visible = true;
    bool focused = false;
    bool selecting = false;
    float scroll_accumulator = 0;
    std::optional<QPointF> menu;
    TerminalContextMenu* menu_widget = nullptr;
    std::optional<HoveredLink> hovered_link;
    QString marked_text;
    FindBar* find = nullptr;

    // Click counting (Qt has no triple click).
    QElapsedTimer last_press;
    QPointF last_press_pos;
    int clicks = 0;

    // Frame pacing and timers.
    QTimer frame_timer, blink_timer, sync_timer;
    // When output last asked for a paint; paints for keys, the cursor or the mouse do not count.
    QElapsedTimer output_frame;

    // Cached grid image and what it was painted with.
    QImage cache;
    bool cache_valid = false;
    FrameColors colors, last_colors;
    vt::DynamicColors colors_dynamic{};
    bool colors_valid = false;
    std::optional<vt::SelectionRange> last_selection;
    SearchMatches last_matches;
    std::optional<size_t> last_current;
    std::optional<HoveredLink> last_link;
    QRectF last_cursor_rect;
    int paints = 0;
    size_t rows_painted = 0;

    // ---- Steps of a frame (view_paint.cpp)
    // Measures the font when it changed and records where the grid goes in a view of that size.
    GridPlacement place_grid(float width, float height);
    // A cache image of the view's size in device pixels; a new one is painted whole.
    void size_cache(QSize size, qreal device_pixel_ratio);
    // The frame's Qt colours, rebuilt only when the table or the shell's dynamic colours change.
    const FrameColors& frame_colors(const vt::Terminal& term);
    // Brings the cached grid up to date: repaints the rows that changed and remembers what the
    // cache now shows.
    void update_cache(vt::Terminal& term, const GridPlacement& at, size_t rows, float width);
    std::vector<bool> stale_rows(const vt::Terminal& term, const vt::Terminal::Damage& damage,
                                 const GridOverlay& overlay, const SearchMatches& matches, size_t rows) const;
    void paint_cursor(QPainter& p, const vt::Terminal& term, const GridPlacement& at);
    // The context menu and the find bar in the terminal's colours.
    void color_panels(const vt::Terminal& term);
};

}  // namespace korvix
