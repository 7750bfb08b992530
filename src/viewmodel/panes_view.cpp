/*
 * Turns the window's view model into the plain models the panes area shows: the header bar and
 * layout picker, which body to show and its empty-state text, one cell per pane, the parked
 * workspace's launch view, the update banner and the pair a drag-and-drop swaps. Each builder
 * returns a fresh model made from its arguments. FolderChecks is the one part with state: per path
 * it keeps whether a check is running, whether one started this round and the last answer, so
 * callers call begin before starting a check, finish with its result, and new_round to allow
 * checking again.
 */
#include "viewmodel/panes_view.h"

#include <charconv>

namespace korvix {

namespace {

std::string decimal(size_t n) {
    char buf[24];
    // A 64-bit size_t has at most 20 digits, so the 24-byte buffer always fits.
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

}  // namespace

// ---- Header bar and layout picker ----

const std::array<LayoutOption, 8> kLayoutOptions{{
    {LayoutMode::Auto, "Auto", 4},
    {LayoutMode::Columns, "Columns", 4},
    {LayoutMode::Rows, "Rows", 4},
    {LayoutMode::Grid, "Grid", 4},
    {LayoutMode::Quarters, "Quarters", 2},
    {LayoutMode::MainLeft, "Main on the left", 4},
    {LayoutMode::MainRight, "Main on the right", 4},
    {LayoutMode::MainTop, "Main on top", 4},
}};

std::string_view layout_label(LayoutMode mode) {
    for (const LayoutOption& o : kLayoutOptions)
        if (o.mode == mode) return o.label;
    // A mode missing from the table falls back to the first option's label, "Auto".
    return kLayoutOptions.front().label;
}

SplitGeometry layout_preview_geometry(const LayoutOption& option) {
    // Each picker entry lays out its own mode with its preview pane count in the fixed preview
    // rectangle, so Quarters is drawn with 2 panes and the rest with 4.
    return layout_split_tree(build_split_tree(option.mode, option.preview_panes, std::nullopt),
                             PxRect{0, 0, kPreviewWidth, kPreviewHeight}, kSplitGap);
}

PanesHeaderModel build_panes_header(const WindowViewModel& vm) {
    PanesHeaderModel h;
    const std::optional<Workspace>& ws = vm.active_workspace;
    // The settings page takes the title over any workspace; with neither, the title stays as the
    // model was built.
    if (vm.settings_open)
        h.title = "Settings";
    else if (ws)
        h.title = ws->name;
    h.show_sidebar_button = vm.sidebar_hidden;
    h.left_padding = vm.sidebar_hidden ? 8 : 16;
    // The parked badge and the workspace controls exclude each other, and both hide while settings
    // are open.
    h.parked_badge = ws && ws->parked && !vm.settings_open;
    h.workspace_controls = ws && !ws->parked && !vm.settings_open;
    if (ws) h.layout = ws->layout;
    // The picker counts as open only while the controls that hold it are shown, whatever the
    // popover says.
    h.picker_open = h.workspace_controls && vm.popover && vm.popover->kind == Popover::Kind::LayoutPicker;
    return h;
}

// ---- Body ----

PanesBody choose_panes_body(const WindowViewModel& vm) {
    // Checked in this order, so a parked workspace with no panes shows Parked, not NoPanes.
    if (vm.settings_open) return PanesBody::SettingsPage;
    if (!vm.active_workspace) return PanesBody::NoWorkspace;
    if (vm.active_workspace->parked) return PanesBody::Parked;
    if (vm.active_workspace->panes.empty()) return PanesBody::NoPanes;
    return PanesBody::Split;
}

EmptyStateModel empty_state(PanesBody body) {
    // Only the no-workspace state gets true in the last field; every other body gets the terminal
    // wording.
    if (body == PanesBody::NoWorkspace)
        return {"No workspaces in this window", "Create one to get started.", "New workspace", true};
    return {"No terminals in this workspace",
            "Open a shell to get started. Each terminal keeps running while you switch workspaces.", "New terminal",
            false};
}

// ---- Pane cells ----

std::string pane_title_tooltip(const Pane& pane) {
    // A note with no visible text gives the fixed hint instead of the note.
    return !has_visible_text(pane.note) ? std::string("Edit name, note and color") : pane.note;
}

std::vector<PaneCellModel> build_pane_cells(const WindowViewModel& vm) {
    std::vector<PaneCellModel> cells;
    if (!vm.active_workspace) return cells;
    const std::vector<Pane>& panes = vm.active_workspace->panes;
    cells.reserve(panes.size());
    for (size_t i = 0; i < panes.size(); ++i) {
        const Pane& pane = panes[i];
        PaneCellModel c;
        c.index = i;
        c.pane_id = pane.id;
        // The pane's position goes to pane_display_name along with the pane.
        c.shown_name = pane_display_name(pane, i);
        c.note_line = std::string(note_first_line(pane.note));
        // An empty first note line shows the placeholder and flags it.
        if (c.note_line.empty()) {
            c.note_line = std::string(kNotePlaceholder);
            c.note_placeholder = true;
        }
        c.tooltip = pane_title_tooltip(pane);
        c.color = pane.color;
        // Focus and running are set memberships by pane id.
        c.focused = vm.focused_panes.count(pane.id) != 0;
        c.editor_here = vm.pane_editor && *vm.pane_editor == pane.id;
        c.running = vm.running_panes.count(pane.id) != 0;
        cells.push_back(std::move(c));
    }
    return cells;
}

// ---- Parked view ----

std::string launch_label(size_t panes) {
    return "Launch " + decimal(panes) + (panes == 1 ? " terminal" : " terminals");
}

ParkedViewModel build_parked_view(const Workspace& workspace, const std::map<std::string, std::string>& remembered,
                                  const std::function<bool(const std::string&)>& existing) {
    ParkedViewModel m;
    m.title = workspace.name;
    m.launch_label = launch_label(workspace.panes.size());
    m.can_launch = !workspace.panes.empty();
    m.rows.reserve(workspace.panes.size());
    for (size_t i = 0; i < workspace.panes.size(); ++i) {
        const Pane& pane = workspace.panes[i];
        ParkedRow row;
        row.name = pane_display_name(pane, i);
        row.color = pane.color;
        // A note with visible text is copied whole, not just its first line.
        if (!!has_visible_text(pane.note)) row.note = pane.note;
        // The remembered folder when it exists; otherwise the project folder, existing or not.
        if (auto it = remembered.find(pane.id); it != remembered.end() && !it->second.empty() && existing(it->second))
            row.folder = it->second;
        else if (!workspace.folder.empty())
            row.folder = workspace.folder;
        m.rows.push_back(std::move(row));
    }
    return m;
}

std::optional<bool> FolderChecks::known(const std::string& path) const {
    auto it = checks_.find(path);
    // A path never checked has no answer; a recheck does not clear the old answer, so it stays
    // known until finish replaces it.
    return it == checks_.end() ? std::nullopt : it->second.answer;
}

bool FolderChecks::begin(const std::string& path) {
    // operator[] adds the entry on first sight; a path already running or already checked this
    // round is refused, so each path starts at most once per round and started_ counts each start.
    Check& c = checks_[path];
    if (c.running || c.this_round) return false;
    c.running = c.this_round = true;
    ++started_;
    return true;
}

void FolderChecks::finish(const std::string& path, bool is_folder) {
    // this_round stays set, so the path is not checked again until new_round.
    Check& c = checks_[path];
    c.answer = is_folder;
    c.running = false;
}

void FolderChecks::new_round() {
    // A check still running answers for the new round too.
    for (auto& [path, c] : checks_)
        if (!c.running) c.this_round = false;
}

// ---- Update banner ----

std::optional<UpdateBannerModel> build_update_banner(const UpdateStatus& status, bool first_window) {
    // Only the first window gets a banner; any status other than the three below gives none.
    if (!first_window) return std::nullopt;
    if (const auto* a = status.get_if<UpdateStatus::Available>())
        return UpdateBannerModel{"korvix " + a->version + " is available.", UpdateBannerModel::Buttons::DownloadLater};
    if (const auto* d = status.get_if<UpdateStatus::Downloading>())
        return UpdateBannerModel{"Downloading the update: " + decimal(d->percent) + "%",
                                 UpdateBannerModel::Buttons::None};
    if (const auto* f = status.get_if<UpdateStatus::Failed>())
        return UpdateBannerModel{"The update did not work: " + f->message, UpdateBannerModel::Buttons::Dismiss};
    return std::nullopt;
}

// ---- Drag and drop ----

std::optional<std::pair<std::string, std::string>> swap_for_drop(const std::string& dragged_pane,
                                                                 const std::string& target_pane) {
    // An empty id or a drop onto the same pane gives no swap; otherwise the ids come back as
    // given, dragged first.
    if (dragged_pane.empty() || target_pane.empty() || dragged_pane == target_pane) return std::nullopt;
    return std::make_pair(dragged_pane, target_pane);
}

}  // namespace korvix
