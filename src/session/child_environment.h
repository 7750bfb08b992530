#pragma once
// The edits that turn the program's own environment into the shell's.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pty.h"

namespace korvix::session {

// Variables of tools that launched this program (package scripts, editors, agents) that must not
// leak into the user's shells. Names compare with case; a name equal to a prefix matches it.
bool is_filtered_variable(std::string_view name);

// Adds to `command`: removal of every filtered variable of `own_env` and of LINES and COLUMNS
// (they would override the console size), then TERM, COLORTERM, TERM_PROGRAM and
// TERM_PROGRAM_VERSION, and LANG when the own environment has neither LANG nor LC_ALL:
// "en_US.UTF-8" when that locale exists, else "C.UTF-8".
void add_child_environment(platform::CommandSpec& command, const std::vector<std::string>& own_env,
                           std::string_view version, const std::function<bool(const std::string&)>& locale_available);

}  // namespace korvix::session
