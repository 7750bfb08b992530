/*
 * Builds a main window's title from its active workspace and that workspace's active terminal.
 * clean_terminal_title makes the shell's title valid UTF-8, removes control characters, trims it
 * and caps its length. compose_window_title joins the result to the workspace name, and
 * window_title looks both up in the state.
 */
#include "viewmodel/window_title.h"

#include "state/app_state.h"
#include "util/utf8.h"

namespace korvix {

std::string clean_terminal_title(std::string_view title) {
    const std::string valid = utf8::sanitize(title);
    std::string out;
    out.reserve(valid.size());
    for (size_t i = 0; i < valid.size(); ++i) {
        const auto b = static_cast<unsigned char>(valid[i]);
        // C0 controls and DEL.
        if (b < 0x20 || b == 0x7F) {
            // Line breaks and tabs separate words; other controls just vanish.
            if (b == '\t' || b == '\n' || b == '\r' || b == '\v' || b == '\f') out += ' ';
            continue;
        }
        // C1 controls, U+0080..U+009F, are 0xC2 0x80..0x9F in UTF-8.
        if (b == 0xC2 && i + 1 < valid.size()) {
            const auto next = static_cast<unsigned char>(valid[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out += valid[i];
    }
    std::string trimmed = trim_unicode_space(out);
    // The cap counts characters, not bytes; trimming again removes white space that the cut leaves
    // at the end.
    if (utf8::char_count(trimmed) > kTerminalTitleChars)
        trimmed = trim_unicode_space(utf8::cut_chars(trimmed, kTerminalTitleChars));
    return trimmed;
}

std::string compose_window_title(std::string_view workspace_name, std::string_view shell_title) {
    const std::string shell = clean_terminal_title(shell_title);
    if (shell.empty()) return std::string(workspace_name);
    return std::string(workspace_name) + " \u00B7 " + shell;
}

std::string window_title(const AppState& state, const std::string& window_id) {
    const Workspace* ws = state.active_workspace(window_id);
    if (!ws) return "korvix";
    // Without an active pane or a running terminal for it, the title is the workspace name alone.
    if (ws->activePaneId)
        if (const TerminalSession* session = state.terminal(*ws->activePaneId))
            return compose_window_title(ws->name, session->title());
    return ws->name;
}

}  // namespace korvix
