#pragma once
// What the panes area of a main window shows, decided from plain state: the header bar, which
// body (settings page, empty states, parked view, tiled terminals), the texts of each pane cell,
// the parked view's rows, the update banner and the drop rule of a dragged pane header.
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout/split_tree.h"
#include "model/workspace.h"
#include "state/update_status.h"
#include "state/view_state.h"
#include "viewmodel/sidebar_model.h"
#include "viewmodel/split_geometry.h"
#include "viewmodel/window_view_model.h"

namespace korvix {

// ---- Header bar and layout picker ----

struct LayoutOption {
    LayoutMode mode;
    std::string_view label;
    unsigned preview_panes;
};

// The picker's options in display order.
extern const std::array<LayoutOption, 8> kLayoutOptions;

// The label of a mode as the layout button shows it.
std::string_view layout_label(LayoutMode mode);

inline constexpr int kPreviewWidth = 44;
inline constexpr int kPreviewHeight = 30;
// The miniature of an option: filled cells and dashed empty ones.
SplitGeometry layout_preview_geometry(const LayoutOption& option);

struct PanesHeaderModel {
    std::string title;
    bool show_sidebar_button = false;
    bool parked_badge = false;
    // The layout button and "new-terminal".
    bool workspace_controls = false;
    int left_padding = 16;
    LayoutMode layout = LayoutMode::Auto;
    bool picker_open = false;
    bool operator==(const PanesHeaderModel&) const = default;
};

PanesHeaderModel build_panes_header(const WindowViewModel& vm);

// ---- Body ----

enum class PanesBody { SettingsPage, NoWorkspace, Parked, NoPanes, Split };

// The first that applies: settings page, no workspace, parked, no panes, the tiled terminals.
PanesBody choose_panes_body(const WindowViewModel& vm);

struct EmptyStateModel {
    std::string title;
    std::string text;
    std::string action;
    bool adds_workspace = false;  // else the action adds a terminal
    bool operator==(const EmptyStateModel&) const = default;
};

// For PanesBody::NoWorkspace and PanesBody::NoPanes.
EmptyStateModel empty_state(PanesBody body);

// ---- Pane cells ----

// The title's tooltip: the whole note unless blank, else the editor hint.
std::string pane_title_tooltip(const Pane& pane);

inline constexpr std::string_view kNotePlaceholder = "Add a note";

struct PaneCellModel {
    size_t index = 0;
    std::string pane_id;
    std::string shown_name;
    std::string note_line;  // the placeholder when note_placeholder is set
    bool note_placeholder = false;
    std::string tooltip;
    std::optional<PaneColor> color;
    bool focused = false;
    bool editor_here = false;
    bool running = false;  // without a running terminal the pane has no cell
    bool operator==(const PaneCellModel&) const = default;
};

// One entry per pane of the active workspace, in its order.
std::vector<PaneCellModel> build_pane_cells(const WindowViewModel& vm);

// ---- Parked view ----

struct ParkedRow {
    std::string name;
    std::optional<std::string> note;    // only when not blank; shown whole
    std::optional<std::string> folder;  // the folder line and button
    std::optional<PaneColor> color;
    bool operator==(const ParkedRow&) const = default;
};

struct ParkedViewModel {
    std::string title;
    std::string launch_label;
    bool can_launch = false;  // a workspace without panes has nothing to launch
    std::vector<ParkedRow> rows;
    bool operator==(const ParkedViewModel&) const = default;
};

// `existing` answers whether a remembered folder is known to exist; a pane whose remembered
// folder does not (or is not known yet) shows the workspace's folder when it has one.
ParkedViewModel build_parked_view(const Workspace& workspace, const std::map<std::string, std::string>& remembered,
                                  const std::function<bool(const std::string&)>& existing);

// "Launch 1 terminal", "Launch 3 terminals", "Launch 0 terminals".
std::string launch_label(size_t panes);

// Remembers which folders exist: one check per folder in each round. A new round (the view shown
// again) lets every folder be checked once more, since folders come and go; an answer stays until
// the next check replaces it, and a check still running counts for the new round as well, so a
// hanging one is never joined by another. The caller runs the checks (off the UI thread) and
// reports them back.
class FolderChecks {
public:
    // The latest answer, when a check has finished.
    std::optional<bool> known(const std::string& path) const;
    // True when no check of the path has started in this round and none is running; it counts as
    // started from now on.
    bool begin(const std::string& path);
    void finish(const std::string& path, bool is_folder);
    void new_round();
    // Checks started so far, over all rounds.
    size_t started() const { return started_; }

private:
    struct Check {
        std::optional<bool> answer;
        bool running = false;
        bool this_round = false;
    };
    std::map<std::string, Check> checks_;
    size_t started_ = 0;
};

// ---- Update banner ----

struct UpdateBannerModel {
    enum class Buttons { None, DownloadLater, Dismiss };
    std::string message;
    Buttons buttons = Buttons::None;
    bool operator==(const UpdateBannerModel&) const = default;
};

// None unless this is the first window and the status is Available, Downloading or Failed.
std::optional<UpdateBannerModel> build_update_banner(const UpdateStatus& status, bool first_window);

// ---- Drag and drop ----

// Dropping a dragged pane header on a pane's cell: the two panes to swap, or none when the pane
// was dropped on its own cell.
std::optional<std::pair<std::string, std::string>> swap_for_drop(const std::string& dragged_pane,
                                                                 const std::string& target_pane);

}  // namespace korvix
