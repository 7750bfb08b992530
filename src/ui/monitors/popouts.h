#pragma once
// The resource monitors' pop-out windows: at most one per kind, each remembering its rectangle
// under the kind's name and reopening there.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system_stats.h"
#include "resources/monitor_kind.h"
#include "resources/sampler.h"
#include "state/app_state.h"
#include "ui/kit/actions.h"

namespace korvix {

// A top-level window holding a monitor view or the processes view. Never a main window: closing
// it ends nothing but itself.
class PopoutWindow final : public QWidget {
    Q_OBJECT
public:
    inline static constexpr int kBoundsSettleMs = 150;

    PopoutWindow(AppState& state, MonitorKind kind, bool on_top, ActionDispatch dispatch, bool with_bindings);
    ~PopoutWindow() override;

    MonitorKind kind() const { return kind_; }
    QWidget* view() const { return view_; }
    void set_view(QWidget* view);
    // Reads the window's rectangle now and hands it to the state (nothing while minimized).
    void record_bounds();
    // The stock parts (scroll bars) in the installed theme's colours; nothing when unchanged.
    void apply_theme_palette();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppState& state_;
    MonitorKind kind_;
    QWidget* view_ = nullptr;
    std::unique_ptr<WindowActions> actions_;
    QTimer settle_;
    AppState::ObserverId observer_ = 0;
    std::optional<Theme> palette_theme_;
};

class PopoutWindows {
public:
    struct Services {
        Scheduler* scheduler = nullptr;
        JobRunner* jobs = nullptr;
        std::function<std::unique_ptr<SystemStats>()> make_stats;
        MonotonicClock clock;  // the steady clock when empty
        // Commands from a pop-out's key bindings (the window id is empty).
        ActionDispatch dispatch;
        std::function<bool()> with_bindings;
        std::function<std::vector<Rect>()> displays;
        std::function<std::optional<Rect>()> primary_display;
    };

    // The state outlives this object, which closes every pop-out still open when it ends.
    PopoutWindows(AppState& state, Services services);
    ~PopoutWindows();
    PopoutWindows(const PopoutWindows&) = delete;
    PopoutWindows& operator=(const PopoutWindows&) = delete;

    // Brings the open pop-out of the kind to the front, or opens a new one.
    void open_monitor_window(MonitorKind kind);
    // The live pop-out of a kind, if any.
    PopoutWindow* window(MonitorKind kind) const;

private:
    AppState& state_;
    Services services_;
    std::map<WindowHandle, QPointer<PopoutWindow>> windows_;
    WindowHandle next_handle_ = 1;
};

// Where a pop-out of the size opens without a usable saved rectangle: centred on the primary
// display (in floating point), or at the origin without one.
Rect default_popout_rect(const std::optional<Rect>& primary, int width, int height);

}  // namespace korvix
