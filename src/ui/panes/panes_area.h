#pragma once
// The panes area of a main window: the header bar, the update banner and the body (settings
// page, empty states, parked view or the tiled terminals), with the layout picker and the pane
// editor as cards in the window's floating layer. Long-lived; sync() brings it in line with the
// window's record and touches nothing that did not change.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "ui/panes/pane_cell.h"
#include "ui/panes/panes_body.h"
#include "viewmodel/panes_view.h"
#include "viewmodel/window_view_model.h"

class QStackedLayout;

namespace korvix {

class AppState;
class LayoutPicker;
class OverlayHost;
class PaneEditorCard;
class PanesHeader;
class SplitView;
class UpdateBanner;

// What the window lends the panes area.
struct PanesServices {
    // The view of a pane's running terminal; the panes area only borrows it.
    std::function<QWidget*(const std::string& pane_id)> terminal_view;
    // Shows a folder in the file manager.
    std::function<void(const std::string& folder)> reveal_folder;
    // Whether a path is an existing folder. Runs on the background pool.
    std::function<bool(const std::string& path)> is_directory;
    // The window's floating layer: the cards go there, and header drags run through its drag
    // controller. Required.
    OverlayHost* overlay = nullptr;
};

class PanesArea final : public QWidget {
    Q_OBJECT
public:
    PanesArea(AppState& state, PanesServices services, QWidget* parent = nullptr);
    ~PanesArea() override;

    // The editor's two fields are the window's; the editor card holds them while it shows.
    void sync(const WindowViewModel& vm, QWidget* name_field = nullptr, QWidget* note_field = nullptr);
    // The settings page the body shows while the window's settings page is open.
    void set_settings_page(QWidget* page);

    PanesBody body() const { return body_; }
    PanesHeader* header() const { return header_; }
    SplitView* split_view() const { return split_; }
    ParkedView* parked_view() const { return parked_; }
    EmptyState* empty_state() const { return empty_; }
    QWidget* picker_card() const;
    QWidget* editor_card() const;

private:
    AppState& state_;
    PanesServices services_;
    // The layer may go first when the window is torn down.
    QPointer<OverlayHost> overlay_;
    PanesBody body_ = PanesBody::NoWorkspace;
    PanesHeader* header_ = nullptr;
    UpdateBanner* banner_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* settings_slot_ = nullptr;
    QPointer<QWidget> settings_page_;
    QPointer<QWidget> settings_home_;
    EmptyState* empty_ = nullptr;
    ParkedView* parked_ = nullptr;
    SplitView* split_ = nullptr;
    std::unique_ptr<LayoutPicker> picker_;
    std::unique_ptr<PaneEditorCard> editor_;
};

}  // namespace korvix
