#pragma once
// The 240 px column on the left of a main window: the product name, the workspaces with the
// active workspace's terminals, the parked workspaces, the resources panel's slot and the footer.
// Built once; every refresh is an idempotent sync from the window's record.
#include <QPointer>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "ui/kit/parts.h"
#include "ui/kit/window_services.h"
#include "viewmodel/sidebar_model.h"
#include "viewmodel/window_view_model.h"

class QScrollArea;
class QVBoxLayout;

namespace korvix {

class WorkspaceRow;
class WorkspaceMenuCard;
class SidebarResourcesPanel;

// One terminal of the active workspace: its colour, name and the first line of its note.
class PaneEntry final : public Part {
    Q_OBJECT
public:
    PaneEntry(AppState& state, QWidget* parent = nullptr);
    void sync(const PaneEntryModel& model);
    const PaneEntryModel& model() const { return model_; }
    Part* swatch() const { return swatch_; }
    Part* name_line() const { return name_; }
    Part* note_line() const { return note_; }

private:
    AppState& state_;
    PaneEntryModel model_;
    bool synced_ = false;
    Part* swatch_ = nullptr;
    Part* name_ = nullptr;
    Part* note_ = nullptr;
};

// The brand mark of the footer: three images laid over each other.
class BrandMark final : public Part {
    Q_OBJECT
public:
    explicit BrandMark(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class Sidebar final : public Part {
    Q_OBJECT
public:
    // overlay_host: the window's root, where the workspace menu floats.
    Sidebar(AppState& state, const WindowServices& services, QWidget* overlay_host, QWidget* parent = nullptr);
    ~Sidebar() override;

    // rename_input: the window's rename field while it renames one of its workspaces.
    void sync(const WindowViewModel& vm, QWidget* rename_input);
    int sync_changes() const { return sync_changes_; }

    SidebarResourcesPanel* resources() const { return resources_; }
    WorkspaceRow* row(const std::string& workspace_id) const;
    WorkspaceMenuCard* menu() const { return menu_; }
    QScrollArea* list() const { return list_; }

private:
    void arrange(const SidebarModel& model);

    AppState& state_;
    const WindowServices& services_;
    QScrollArea* list_ = nullptr;
    QWidget* list_content_ = nullptr;
    QVBoxLayout* list_layout_ = nullptr;
    Part* entries_block_ = nullptr;
    QWidget* entries_wrap_ = nullptr;
    QWidget* parked_block_ = nullptr;
    Part* parked_toggle_ = nullptr;
    Part* parked_caret_ = nullptr;
    Part* parked_label_ = nullptr;
    QWidget* resources_slot_ = nullptr;
    SidebarResourcesPanel* resources_ = nullptr;
    WorkspaceMenuCard* menu_ = nullptr;
    std::map<std::string, WorkspaceRow*> rows_;
    std::vector<PaneEntry*> entries_;
    std::vector<QWidget*> order_;
    std::optional<SidebarModel> model_;
    std::optional<WorkspaceMenuModel> menu_model_;
    QPointer<QWidget> rename_input_;
    int sync_changes_ = 0;
};

}  // namespace korvix
