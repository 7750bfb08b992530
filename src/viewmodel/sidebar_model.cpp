/*
 * Turns a window's WindowViewModel into the plain decisions the sidebar and its workspace menu
 * draw. build_sidebar_model walks the workspaces once to make unparked rows and the active
 * workspace's terminal entries, and a second time for parked rows only when that list is unfolded.
 * row_model reads the shared rename and popover state to flag each row. The menu builder emits an
 * ordered entry list whose move targets come from other_windows, and the position helpers estimate
 * the card's height, pick above or below, and place it. row_click_action and held_rename_fate
 * decide clicks and what happens to a held rename field at refresh.
 */
#include "viewmodel/sidebar_model.h"

#include <algorithm>

#include "state/app_state.h"

namespace korvix {

bool has_visible_text(std::string_view text) { return !trim_unicode_space(text).empty(); }

std::string pane_display_name(const Pane& pane, size_t index) {
    // A name of only white space counts as no name; index 0 gives "Terminal 1".
    if (has_visible_text(pane.name)) return pane.name;
    return "Terminal " + std::to_string(index + 1);
}

std::string_view note_first_line(std::string_view note) {
    // With no line feed, find returns npos and substr(0, npos) keeps the whole note. The result
    // views the caller's note, so it must be copied before the note goes away, as entry.note_line
    // does.
    std::string_view line = note.substr(0, note.find('\n'));
    // Handles CRLF text: "ab\r\ncd" gives "ab".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

namespace {

// index is the row's position in its own list (rows or parked_rows), not in vm.workspaces.
WorkspaceRowModel row_model(const Workspace& ws, bool parked_row, size_t index, const WindowViewModel& vm) {
    WorkspaceRowModel row;
    row.parked_row = parked_row;
    row.index = index;
    row.workspace_id = ws.id;
    row.name = ws.name;
    row.pane_count = ws.panes.size();
    row.active = vm.active_workspace_id == ws.id;
    row.parked = ws.parked;
    // Matches only a workspace rename target with this id; a pane edit whose id string is equal
    // does not count.
    row.renaming = vm.rename && vm.rename->kind == EditTarget::Kind::Workspace && vm.rename->id == ws.id;
    if (vm.popover && vm.popover->workspace_id == ws.id) {
        // menu_open stays true while the delete confirmation takes the menu's place, so the row
        // still counts its card as open.
        row.menu_open =
            vm.popover->kind == Popover::Kind::WorkspaceMenu || vm.popover->kind == Popover::Kind::ConfirmDelete;
        row.confirming = vm.popover->kind == Popover::Kind::ConfirmDelete;
    }
    return row;
}

}  // namespace

SidebarModel build_sidebar_model(const WindowViewModel& vm) {
    SidebarModel model;
    bool active_is_parked = false;
    for (const Workspace& ws : vm.workspaces) {
        // Parked workspaces are only counted in this pass; their rows come from the second pass
        // below.
        if (ws.parked) {
            ++model.parked_count;
            if (vm.active_workspace_id == ws.id) active_is_parked = true;
            continue;
        }
        model.rows.push_back(row_model(ws, false, model.rows.size(), vm));
        // Entries follow the active row only when it is unparked and has panes; otherwise
        // entries_after stays empty. Example: A, B (parked), C (active, 2 panes) gives rows A, C,
        // entries_after 1 and two entries.
        if (vm.active_workspace_id == ws.id && !ws.panes.empty()) {
            model.entries_after = model.rows.size() - 1;
            for (size_t j = 0; j < ws.panes.size(); ++j) {
                const Pane& pane = ws.panes[j];
                PaneEntryModel entry;
                entry.pane_id = pane.id;
                entry.index = j;
                entry.label = pane_display_name(pane, j);
                entry.note_line = std::string(note_first_line(pane.note));
                entry.color = pane.color;
                entry.active = ws.activePaneId == pane.id;
                model.entries.push_back(std::move(entry));
            }
        }
    }
    // A parked workspace that is active is always visible.
    model.parked_unfolded = model.parked_count > 0 && (vm.parked_list_open || active_is_parked);
    // "Parked  0" is still produced when nothing is parked.
    model.parked_label = "Parked  " + std::to_string(model.parked_count);
    if (model.parked_unfolded) {
        // Keeps stored order among parked workspaces; each index counts only within parked_rows.
        for (const Workspace& ws : vm.workspaces)
            if (ws.parked) model.parked_rows.push_back(row_model(ws, true, model.parked_rows.size(), vm));
    }
    return model;
}

// ---- The workspace menu ----

std::vector<std::string> other_windows(const std::vector<std::string>& window_ids, const std::string& window_id) {
    // Drops this window's own id and repeated ids, then sorts bytewise. Example: ids main, w2, w3,
    // w2 seen from w2 gives main, w3.
    std::vector<std::string> out;
    for (const std::string& id : window_ids)
        if (id != window_id && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    std::sort(out.begin(), out.end());
    return out;
}

std::string window_label(std::string_view window_id) {
    // The default window is labelled "Window 1" regardless of its id's text.
    if (window_id == default_window_id()) return "Window 1";
    // Skips every leading 'w': "w3" gives "Window 3"; an id made only of 'w's leaves nothing after
    // "Window ".
    const size_t first = window_id.find_first_not_of('w');
    return "Window " + std::string(first == std::string_view::npos ? std::string_view() : window_id.substr(first));
}

std::string delete_confirmation_text(std::string_view name, size_t panes) {
    // Only exactly 1 takes the singular; 0 gives "0 terminals".
    return "Delete \"" + std::string(name) + "\"? Its " + std::to_string(panes) +
           (panes == 1 ? " terminal" : " terminals") + " will be stopped.";
}

WorkspaceMenuModel build_workspace_menu(const Workspace& workspace, bool confirming,
                                        const std::vector<std::string>& window_ids, const std::string& window_id) {
    WorkspaceMenuModel menu;
    menu.workspace_id = workspace.id;
    menu.confirming = confirming;
    menu.has_folder = !workspace.folder.empty();
    const std::vector<std::string> others = other_windows(window_ids, window_id);
    // Set before the confirming return, so the count is there for the height estimate in both
    // states.
    menu.other_windows = others.size();
    // While confirming, entries stay empty and only confirm_text is filled.
    if (confirming) {
        menu.confirm_text = delete_confirmation_text(workspace.name, workspace.panes.size());
        return menu;
    }
    // Appends an item; callers that need index, window or danger set them through entries.back()
    // right after the call.
    auto item = [&](std::string id, std::string label, MenuCommand command) {
        WorkspaceMenuEntry e;
        e.id = std::move(id);
        e.label = std::move(label);
        e.command = command;
        menu.entries.push_back(std::move(e));
    };
    auto section = [&](std::string label) {
        WorkspaceMenuEntry e;
        e.kind = WorkspaceMenuEntry::Kind::Section;
        e.label = std::move(label);
        menu.entries.push_back(std::move(e));
    };
    item("m-rename", "Rename", MenuCommand::Rename);
    section("Project folder");
    WorkspaceMenuEntry line;
    line.kind = WorkspaceMenuEntry::Kind::FolderLine;
    line.label = menu.has_folder ? workspace.folder : "Not set. New terminals start in your home folder.";
    menu.entries.push_back(std::move(line));
    item("m-folder", menu.has_folder ? "Change folder\u2026" : "Choose folder\u2026", MenuCommand::ChooseFolder);
    if (menu.has_folder) {
        item("m-reveal", "Show in Explorer", MenuCommand::RevealFolder);
        item("m-clear-folder", "Clear folder", MenuCommand::ClearFolder);
    }
    section("Workspace");
    item("m-park", workspace.parked ? "Launch terminals" : "Park (stop its terminals)", MenuCommand::TogglePark);
    section("Move to");
    // One move item per other window, index k being its place in the sorted list. Example: from w2
    // with main, w2, w3 open: "Window 1" (k 0), "Window 3" (k 1).
    for (size_t k = 0; k < others.size(); ++k) {
        item("m-move", window_label(others[k]), MenuCommand::MoveTo);
        menu.entries.back().index = k;
        menu.entries.back().window = others[k];
    }
    item("m-move-new", "New window", MenuCommand::MoveToNew);
    WorkspaceMenuEntry divider;
    divider.kind = WorkspaceMenuEntry::Kind::Divider;
    menu.entries.push_back(std::move(divider));
    item("m-delete", "Delete\u2026", MenuCommand::Delete);
    // Delete is always the last entry, after the divider.
    menu.entries.back().danger = true;
    return menu;
}

// ---- Where the card opens ----

float menu_height_estimate(size_t other_windows, bool has_folder) {
    // Example: 2 other windows with a folder: 56 + 356 = 412.
    return 28.0f * static_cast<float>(other_windows) + (has_folder ? 356.0f : 300.0f);
}

bool menu_opens_above(float row_top, float window_height, float height_estimate) {
    // Example: row_top 500, estimate 412, window 800: 32 + 500 + 412 = 944 > 792, so it does not
    // fit below; 500 > 412, so it opens above.
    const bool fits_below = !(32.0f + row_top + height_estimate > window_height - 8.0f);
    return !fits_below && row_top > height_estimate;
}

CardPosition menu_card_position(float row_top, float row_right, float card_height, bool above) {
    CardPosition p;
    // Example: row_right 240 gives 240 - 4 - 256 = -20, raised to 4.
    p.x = std::max(4.0f, row_right - 4.0f - kMenuCardWidth);
    // Example: row_top 500, card 412: above gives 500 + 32 - 30 - 412 = 90; below gives 530.
    p.y = above ? row_top + kWorkspaceRowHeight - 30.0f - card_height : row_top + 30.0f;
    return p;
}

// ---- Clicks ----

RowClick row_click_action(int click_count, bool from_keyboard) {
    // A click count of 0 or less also selects.
    return (from_keyboard || click_count <= 1) ? RowClick::Select : RowClick::Rename;
}

// ---- The rename field a window holds ----

HeldRename held_rename_fate(const EditTarget& held, const WindowViewModel& vm,
                            const std::optional<EditTarget>& editing) {
    // Still the window's rename target: keep it while its workspace is in this window, else
    // commit. Otherwise, no editor means commit, a pane editor means apply the text only, and any
    // other workspace rename drops it.
    if (vm.rename == held) return vm.workspace(held.id) ? HeldRename::Keep : HeldRename::Commit;
    if (!editing) return HeldRename::Commit;
    if (editing->kind == EditTarget::Kind::Pane) return HeldRename::RenameOnly;
    return HeldRename::Drop;
}

}  // namespace korvix
