#pragma once
// The bodies of the panes area other than the tiled terminals: the two empty states and the view
// of a parked workspace.
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/panes/panes_parts.h"
#include "viewmodel/panes_view.h"

class QVBoxLayout;

namespace korvix {

class AppState;

class EmptyState final : public QWidget {
    Q_OBJECT
public:
    EmptyState(AppState& state, QWidget* parent = nullptr);
    void sync(const EmptyStateModel& model);
    const EmptyStateModel& model() const { return model_; }

private:
    EmptyStateModel model_;
    std::shared_ptr<bool> adds_workspace_ = std::make_shared<bool>(false);
    TextBlock* title_ = nullptr;
    TextBlock* text_ = nullptr;
    Part* action_ = nullptr;
};

// The parked workspace: its name, what parking means, the launch button and its terminals with
// their notes and folders. Folders are checked off the UI thread, so a folder on an unreachable
// drive never stalls the window: once per folder each time the view is shown, since a folder may
// have gone (or come) while it was not.
class ParkedView final : public QScrollArea {
    Q_OBJECT
public:
    using FolderProbe = std::function<bool(const std::string& path)>;

    ParkedView(AppState& state, FolderProbe is_directory, std::function<void(const std::string&)> reveal_folder,
               QWidget* parent = nullptr);
    ~ParkedView() override;

    // `shown_again`: the view was not shown in the last frame. Showing another workspace counts
    // as shown again too.
    void sync(const Workspace& workspace, const std::map<std::string, std::string>& remembered, bool shown_again);
    const ParkedViewModel& model() const { return model_; }

private:
    void rebuild_rows();
    void check_later(const std::string& path);
    void check_done(const std::string& path, bool is_folder);

    AppState& state_;
    FolderProbe is_directory_;
    std::function<void(const std::string&)> reveal_folder_;
    FolderChecks checks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Workspace workspace_;
    std::map<std::string, std::string> remembered_;
    ParkedViewModel model_;
    bool synced_ = false;
    std::shared_ptr<std::string> workspace_id_ = std::make_shared<std::string>();
    std::shared_ptr<bool> can_launch_ = std::make_shared<bool>(false);
    QWidget* content_ = nullptr;
    TextBlock* title_ = nullptr;
    Part* launch_ = nullptr;
    Part* launch_label_ = nullptr;
    RuledPart* list_ = nullptr;
    QVBoxLayout* list_rows_ = nullptr;
};

}  // namespace korvix
