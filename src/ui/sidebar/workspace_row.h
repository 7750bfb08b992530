#pragma once
// One workspace in the sidebar: its name (or the inline rename field), its number of terminals,
// the launch button of a parked workspace and the dots button of its menu. A dragged terminal
// title can be dropped on it.
#include <QPointer>

#include "state/app_state.h"
#include "ui/kit/drag.h"
#include "ui/kit/parts.h"
#include "viewmodel/sidebar_model.h"

namespace korvix {

class WorkspaceRow final : public Part, public DropTarget {
    Q_OBJECT
public:
    WorkspaceRow(AppState& state, QWidget* parent = nullptr);

    // rename_input: the window's rename field, shown in place of the name while renaming.
    void sync(const WorkspaceRowModel& model, QWidget* rename_input);
    const WorkspaceRowModel& model() const { return model_; }

    Part* dots() const { return dots_; }
    Part* launch() const { return launch_; }
    bool drag_over() const { return drag_over_; }

    bool accepts_drag(const PaneDrag& drag) const override;
    void set_drag_over(bool over) override;
    void drop(const PaneDrag& drag) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool inside_rename_field(const QMouseEvent& event) const;
    void on_click();

    AppState& state_;
    WorkspaceRowModel model_;
    bool synced_ = false;
    int click_count_ = 1;
    bool drag_over_ = false;
    Part* name_ = nullptr;
    QWidget* holder_ = nullptr;
    QPointer<QWidget> shown_input_;
    Part* count_ = nullptr;
    Part* launch_wrap_ = nullptr;
    Part* launch_ = nullptr;
    Part* dots_ = nullptr;
};

}  // namespace korvix
