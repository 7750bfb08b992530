#pragma once
// The panes area of a main window: the header bar, the update banner and the body (settings
// page, empty states, parked view or the tiled terminals), with the layout picker and the pane
// editor as floating cards. Long-lived; sync() brings it in line with one frame and touches
// nothing that did not change.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "ui/panes/pane_cell.h"
#include "ui/panes/panes_body.h"
#include "viewmodel/panes_view.h"

class QStackedLayout;

namespace korvix {

class AppState;
class DragGhost;
class LayoutPicker;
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
    // Where floating cards go (above everything else of the window); the area's window when unset.
    std::function<QWidget*()> card_host;
};

class PanesArea final : public QWidget {
    Q_OBJECT
public:
    PanesArea(AppState& state, PanesServices services, QWidget* parent = nullptr);
    ~PanesArea() override;

    void sync(const WindowViewModel& vm);
    // The settings page the body shows while the window's settings page is open.
    void set_settings_page(QWidget* page);

    PanesBody body() const { return body_; }
    PanesHeader* header() const { return header_; }
    SplitView* split_view() const { return split_; }
    ParkedView* parked_view() const { return parked_; }
    EmptyState* empty_state() const { return empty_; }
    QWidget* picker_card() const;
    QWidget* editor_card() const;
    PaneEditorCard* editor() const { return editor_.get(); }
    // Places the floating cards again (their anchors moved).
    void place_cards();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QWidget* card_host();
    void header_drag(HeaderDragStage stage, const std::string& pane_id, QPoint global);
    void end_header_drag();

    AppState& state_;
    PanesServices services_;
    WindowViewModel vm_;
    PanesBody body_ = PanesBody::NoWorkspace;
    PanesHeader* header_ = nullptr;
    UpdateBanner* banner_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* settings_slot_ = nullptr;
    QPointer<QWidget> settings_page_;
    EmptyState* empty_ = nullptr;
    ParkedView* parked_ = nullptr;
    SplitView* split_ = nullptr;
    std::unique_ptr<LayoutPicker> picker_;
    std::unique_ptr<PaneEditorCard> editor_;
    QPointer<PaneCell> editor_cell_;
    QPointer<DragGhost> ghost_;
    QPointer<PaneCell> drop_cell_;
};

}  // namespace korvix
