#pragma once
// Windows process-creation pieces as plain functions: the command line that CreateProcessW
// splits back into the same arguments, the sorted UTF-16 environment block, and where a program
// named without a folder is found.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvix::platform {

// One argument quoted for CommandLineToArgvW and the C runtime's parser: left alone unless it is
// empty or holds a blank, tab, line feed, vertical tab or double quote; otherwise enclosed in
// double quotes with each quote and the backslashes before it (or before the closing quote)
// escaped.
std::string quote_windows_argument(std::string_view arg);

// The program and its arguments, quoted and joined with single blanks.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

// "NAME=VALUE" entries as a CreateProcessW environment block: sorted by name without regard to
// case, each entry ended by a zero unit, the block by one more.
std::u16string windows_environment_block(const std::vector<std::string>& entries);

// The file Windows should start for `program`, found without CreateProcessW's own search, which
// tries this program's folder and the current folder first: whoever can put a file there would
// be run. A name with a folder part (a separator or a drive, absolute or relative) is returned
// as given. A bare name without an extension gets ".exe", as CreateProcessW would give it. The
// system shells, cmd.exe and powershell.exe, come from `system_folder` (where Windows keeps
// them); other names, and those two when they are missing there, from the absolute folders of
// `search_path` (PATH: ";"-separated, a folder may be quoted; empty and relative entries, which
// would name the current folder, are skipped). `is_file` tells whether a file (not a folder)
// is at a path. Nothing when no folder has it.
std::optional<std::string> resolve_windows_program(std::string_view program, std::string_view system_folder,
                                                   std::string_view search_path,
                                                   const std::function<bool(const std::string&)>& is_file);

}  // namespace korvix::platform
