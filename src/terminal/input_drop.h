#pragma once
// Files dropped on a terminal become paths typed at the prompt, quoted for the shell that runs
// there so that no character of a file name can change the command line it lands in.
#include <string>
#include <string_view>
#include <vector>

namespace korvix::input {

enum class ShellKind {
    Cmd,         // cmd.exe: double quotes when needed; it has no way to type a control character
    PowerShell,  // Windows PowerShell and pwsh
    Posix,       // sh, dash and shells we do not know: single quotes
    PosixAnsiC,  // bash, zsh, ksh, mksh: single quotes, $'...' for control characters
    Fish,        // fish: single quotes with its own backslash rules
};

// The quoting family of a shell program, from its name or path ("bash", "/bin/zsh",
// "C:\\Windows\\System32\\cmd.exe", "pwsh.exe"). Unknown names are treated as POSIX shells.
ShellKind shell_kind(std::string_view program);

// One path quoted for the shell. Ill-formed UTF-8 becomes U+FFFD. A control character is never
// typed as itself: it is spelled with the shell's escape form, or, where the shell has none (cmd,
// plain sh), replaced by the single-character wildcard ?.
std::string quote_dropped_path(std::string_view path, ShellKind shell);
std::string quote_dropped_path(std::string_view path, std::string_view shell_program);

std::vector<std::string> quote_dropped_paths(const std::vector<std::string>& paths, ShellKind shell);

// What a drop types: the quoted paths joined by one space, with one more space after the last so
// the user can go on typing. Empty for an empty list.
std::string dropped_paths_text(const std::vector<std::string>& paths, std::string_view shell_program);

}  // namespace korvix::input
