#pragma once
// The card that floats next to a workspace row: the workspace menu, or the delete confirmation
// in its place. It lives in the window's overlay, above the click-outside layer.
#include <QPointer>
#include <string>

#include "state/app_state.h"
#include "ui/kit/parts.h"
#include "ui/kit/window_services.h"
#include "viewmodel/sidebar_model.h"

namespace korvix {

class WorkspaceMenuCard final : public QObject {
    Q_OBJECT
public:
    // The card is a child of `overlay_host`.
    WorkspaceMenuCard(AppState& state, const WindowServices& services, QWidget* overlay_host);
    ~WorkspaceMenuCard() override;

    // Shows the menu for the workspace next to its row; rebuilt only when its content changed.
    void show_for(const WorkspaceMenuModel& model, const Workspace& workspace, QWidget* row);
    void hide();
    FloatingPart* card() const { return card_; }

private:
    void rebuild(const WorkspaceMenuModel& model);
    void run(const WorkspaceMenuEntry& entry);

    AppState& state_;
    const WindowServices& services_;
    QPointer<QWidget> host_;
    QPointer<FloatingPart> card_;
    std::optional<WorkspaceMenuModel> model_;
    std::string folder_;
    bool parked_ = false;
};

}  // namespace korvix
