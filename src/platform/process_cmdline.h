#pragma once
// Windows process-creation pieces as plain functions: the command line that CreateProcessW
// splits back into the same arguments, and the sorted UTF-16 environment block.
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

}  // namespace korvix::platform
