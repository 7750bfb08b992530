#pragma once
// Choosing the shell and building its start command with the prompt hook that makes it report
// its working folder before each prompt.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pty.h"

namespace korvix::session {

// The lower-case program name of a shell text: after the last "/" or "\", ASCII lower-cased,
// without a ".exe" ending. "C:\Tools\PWSH.EXE" gives "pwsh".
std::string shell_program_name(std::string_view shell);

// The trimmed setting; an empty one, or a path whose metadata cannot be read, gives the default.
// Bare names are kept for the search path.
std::string choose_shell(std::string_view setting, const std::function<bool(const std::string&)>& path_readable,
                         const std::string& default_shell);

// The PowerShell prompt hook (321 bytes; 387 with the history predictions line).
std::string powershell_hook_script(bool suggestions);
// The script as UTF-16LE bytes in standard base64, for -EncodedCommand.
std::string encode_powershell_command(std::string_view ascii_script);

// cmd.exe's prompt: the folder report, then the usual path and ">".
inline constexpr std::string_view cmd_prompt = "$E]9;9;$P$E\\$P$G";

// Files and arguments of the hooks for the POSIX shells.
inline constexpr std::string_view bash_init_file = "bash-init.sh";
inline constexpr std::string_view zsh_folder = "zsh";
std::string bash_init_script();
std::string zsh_env_script();
std::string fish_init_command();

struct ShellContext {
    bool suggestions = true;
    // The program's own environment has PROMPT (even an empty one).
    bool own_env_has_prompt = false;
    // The program's own ZDOTDIR, handed on to zsh's start-up.
    std::optional<std::string> own_zdotdir;
    // Where bash-init.sh and zsh/.zshenv live; empty gives bash, zsh and fish no hook.
    std::string integration_folder;
};

// Program, arguments and the environment the hook needs.
platform::CommandSpec shell_command(const std::string& shell, const ShellContext& context);

}  // namespace korvix::session
