#pragma once
// The root view of a main window: follows the application state, turns the window's commands into
// state operations, tells the state which window the user works in, records the window's
// rectangle and keeps its title.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>
#include <optional>
#include <string_view>

#include "state/app_state.h"
#include "ui/actions.h"
#include "ui/settings/settings_services.h"

class QCoreApplication;

namespace korvix {

class SettingInputs;
class SettingsPage;

// ---- Title rules ----

inline constexpr size_t kTerminalTitleChars = 200;

// A shell's title as the window may show it: valid UTF-8, no control characters, white space
// trimmed at both ends, at most kTerminalTitleChars characters.
std::string clean_terminal_title(std::string_view title);
// "korvix" without an active workspace; else its name, followed by " · " and the active
// terminal's cleaned title when that is not empty.
std::string window_title(const AppState& state, const std::string& window_id);
// The text for QWidget::setWindowTitle, which would drop every "[*]".
QString platform_window_title(const std::string& title);

// The active workspace's name in the middle of the window, until the panes area exists.
class WorkspacePlaceholder final : public QWidget {
    Q_OBJECT
public:
    explicit WorkspacePlaceholder(QWidget* parent = nullptr);
    void set_text(const QString& text);
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

class Root final : public QWidget {
    Q_OBJECT
public:
    inline static constexpr int kTitleTickMs = 1000;
    inline static constexpr int kBoundsSettleMs = 150;

    // The state outlives every root.
    Root(AppState& state, std::string window_id, SettingsServices settings_services = {}, QWidget* parent = nullptr);
    ~Root() override;

    const std::string& window_id() const { return window_id_; }
    const std::string& last_title() const { return last_title_; }

    // Window commands; each first makes this window the current one.
    void handle_action(Action action);

    // Hooks of the window.
    void on_mouse_down();
    void on_window_activated();
    // A move, resize or state change; the rectangle is read once they settle.
    void on_bounds_changed();
    // Reads the window's rectangle now and hands it to the state (nothing while minimized).
    void record_bounds();
    // Records a rectangle still waiting to settle; the window is about to close.
    void flush_bounds();
    void refresh_title();

    // Coalesced: one sync per turn of the event loop, however many changes arrive.
    void request_sync();
    // Brings the view up to date with the state now.
    void sync();
    int sync_count() const { return sync_count_; }
    // The stock parts of the window (menu bar, menus) in the installed theme's colours.
    void apply_theme_palette();

    // The settings page shown in place of the terminals while the window's settings are open.
    SettingsPage* settings_page() const { return settings_page_; }
    SettingInputs* setting_inputs() const { return setting_inputs_; }

    // The root of the main window that holds the widget, if any.
    static Root* of(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppState& state_;
    std::string window_id_;
    std::string last_title_;
    AppState::ObserverId observer_ = 0;
    bool dirty_ = false;
    bool sync_posted_ = false;
    int sync_count_ = 0;
    QTimer title_tick_;
    QTimer bounds_settle_;
    WorkspacePlaceholder* placeholder_ = nullptr;
    SettingInputs* setting_inputs_ = nullptr;
    SettingsPage* settings_page_ = nullptr;
    std::optional<Theme> palette_theme_;
};

// Every mouse press (and double click) anywhere in a main window makes that window the current one
// before any control sees the press. Installed once on the application.
void install_press_capture(QCoreApplication* app);

}  // namespace korvix
