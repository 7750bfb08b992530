#pragma once
// The root view of a main window: follows the application state, turns the window's commands into
// state operations, tells the state which window the user works in, records the window's
// rectangle and keeps its title.
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "state/app_state.h"
#include "ui/kit/actions.h"
#include "ui/kit/window_services.h"
#include "viewmodel/sidebar_model.h"
#include "viewmodel/window_title.h"
#include "viewmodel/window_view_model.h"

class QCoreApplication;

namespace korvix {

// ---- Title rules ----

// The text for QWidget::setWindowTitle, which would drop every "[*]".
QString platform_window_title(const std::string& title);

class OverlayHost;
class SettingInputs;
class SettingsPage;
class Sidebar;
class TextInput;
struct TextInputEvent;
class PanesArea;

class Root final : public QWidget {
    Q_OBJECT
public:
    inline static constexpr int kTitleTickMs = 1000;
    inline static constexpr int kBoundsSettleMs = 150;

    // The state outlives every root.
    Root(AppState& state, std::string window_id, WindowServices services = {}, QWidget* parent = nullptr);
    ~Root() override;

    const std::string& window_id() const { return window_id_; }
    const std::string& last_title() const { return last_title_; }

    // Window commands; each first makes this window the current one.
    void handle_action(Action action);

    // Hooks of the window. `target` is the widget the press is for, `global` where it happened.
    void on_mouse_down(QWidget* target = nullptr, std::optional<QPointF> global = std::nullopt);
    // A key (or input-method text) about to reach `receiver`: brings a pending refresh forward and
    // hands the key on when that moved the focus. True when the key was handed on.
    bool on_key_event(QWidget* receiver, QEvent* event);
    void on_window_activated();
    // A move, resize or state change; the rectangle is read once they settle.
    void on_bounds_changed();
    // Reads the window's rectangle now and hands it to the state (nothing while minimized).
    void record_bounds();
    // Records a rectangle still waiting to settle; the window is about to close.
    void flush_bounds();
    // Applies what the window's focused text field holds, as leaving the field would: the window
    // closes or the program ends.
    void leave_focused_field();
    void refresh_title();

    // Coalesced: one sync per turn of the event loop, however many changes arrive.
    void request_sync();
    // Brings the view up to date with the state now. A record equal to the last one touches no
    // widget.
    void sync();
    int sync_count() const { return sync_count_; }
    // Syncs that found something to change.
    int sync_changes() const { return sync_changes_; }
    // The stock parts of the window (menu bar, menus) in the installed theme's colours.
    void apply_theme_palette();

    Sidebar* sidebar() const { return sidebar_; }
    OverlayHost* overlay() const { return overlay_; }
    // The settings page: the panes area shows it as its body while the page is open.
    SettingsPage* settings_page() const { return settings_page_; }
    // The panes area beside the sidebar.
    QWidget* panes_slot() const;
    PanesArea* panes() const { return panes_; }
    // The inline rename field while this window shows one.
    TextInput* rename_input() const;
    // The pane editor's two fields while this window shows the editor; the panes area places them.
    // A new editor's name field takes the focus once it is shown.
    struct PaneEditorInputs {
        std::string pane_id;
        QPointer<TextInput> name;
        QPointer<TextInput> note;
    };
    const std::optional<PaneEditorInputs>& pane_editor() const { return pane_editor_; }
    // The settings page's text field for "shell", "start_directory" or "custom_font", while this
    // window shows the Terminal section; the settings page places it.
    TextInput* setting_input(const std::string& key) const;
    SettingInputs* setting_inputs() const { return setting_inputs_; }
    const WindowServices& services() const { return services_; }

    // The root of the main window that holds the widget, if any.
    static Root* of(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct RenameEditor {
        EditTarget target;
        QPointer<TextInput> input;
    };

    WindowViewModel build_view_model() const;
    // Applies what became of a held rename field; true when that changed the state.
    bool settle_held_rename(const WindowViewModel& vm);
    void on_rename_event(const TextInput* input, const TextInputEvent& event);
    void end_rename(std::optional<std::string> text, bool refocus);
    void sync_pane_editor(const WindowViewModel& vm);
    void on_pane_editor_event(bool is_name_field, const std::string& pane_id, const TextInputEvent& event);
    std::set<std::string> focused_panes() const;
    void on_focus_changed(QWidget* old, QWidget* now);
    // True when a request put the keyboard on one of this window's terminals.
    bool take_focus_request();
    // The window's focused text field, when it is one of this root's.
    TextInput* focused_field() const;
    // Whether the field is one this window still holds and shows.
    bool holds_in_sight(const TextInput* field) const;
    // The user is typing in a field of this window that it still holds and shows.
    bool field_in_use() const;
    // A focused field went out of sight or away during a sync: the keyboard goes to the window's
    // active terminal, as when the user leaves a field with Enter.
    void return_keyboard_from(TextInput* field);

    AppState& state_;
    std::string window_id_;
    WindowServices services_;
    std::string last_title_;
    AppState::ObserverId observer_ = 0;
    std::weak_ptr<ResourceFeed> feed_;
    ResourceFeed::ObserverId feed_observer_ = 0;
    bool dirty_ = false;
    bool sync_posted_ = false;
    bool syncing_ = false;
    int sync_count_ = 0;
    int sync_changes_ = 0;
    QTimer title_tick_;
    QTimer bounds_settle_;
    OverlayHost* overlay_ = nullptr;
    Sidebar* sidebar_ = nullptr;
    PanesArea* panes_ = nullptr;
    SettingsPage* settings_page_ = nullptr;
    std::optional<WindowViewModel> vm_;
    std::optional<RenameEditor> rename_;
    bool rename_fresh_ = false;
    std::optional<PaneEditorInputs> pane_editor_;
    bool pane_editor_fresh_ = false;
    SettingInputs* setting_inputs_ = nullptr;
    std::optional<Theme> palette_theme_;
    // The window's focus widget as last seen by on_focus_changed.
    QPointer<QWidget> window_focus_;
    // Qt moved the keyboard on from a field that went out of sight; the sync puts it right.
    bool field_hidden_ = false;
};

// Every mouse press (and double click) anywhere in a main window makes that window the current one
// before any control sees the press, and every key reaches the window's focus as the last input
// left it (Root::on_key_event). Installed once on the application.
void install_press_capture(QCoreApplication* app);

}  // namespace korvix
