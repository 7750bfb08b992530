#pragma once
// The text of a main window's title.
#include <cstddef>
#include <string>
#include <string_view>

namespace korvix {

class AppState;

inline constexpr size_t kTerminalTitleChars = 200;

// A shell's title as the window may show it: valid UTF-8, no control characters, white space
// trimmed at both ends, at most kTerminalTitleChars characters.
std::string clean_terminal_title(std::string_view title);
// The workspace's name, followed by " · " and the shell's cleaned title when that is not empty.
std::string compose_window_title(std::string_view workspace_name, std::string_view shell_title);
// "korvix" without an active workspace; else its name with its active terminal's title.
std::string window_title(const AppState& state, const std::string& window_id);

}  // namespace korvix
