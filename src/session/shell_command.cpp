/*
 * Turns a shell setting into a start command with a working-folder hook. The setting is trimmed
 * and checked, then the program name is reduced to a lower-case basename. PowerShell gets an
 * encoded prompt script, cmd gets a PROMPT variable, and bash, zsh and fish get scripts or
 * arguments. For those three shells, the hook works only if the caller prepared an integration
 * folder beforehand.
 */
#include "session/shell_command.h"

#include "session/terminal_config.h"
#include "util/base64.h"

namespace korvix::session {

std::string shell_program_name(std::string_view shell) {
    auto sep = shell.find_last_of("/\\");
    std::string name(sep == std::string_view::npos ? shell : shell.substr(sep + 1));
    for (char& c : name) {
        // Only ASCII letters change; other bytes, including UTF-8 ones, pass through, so
        // "/usr/bin/Zsh" gives "zsh".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // Runs after lower-casing, so ".EXE" is stripped as well.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    return name;
}

std::string choose_shell(std::string_view setting, const std::function<bool(const std::string&)>& path_readable,
                         const std::string& default_shell) {
    std::string shell = trim_blanks(setting);
    if (shell.empty()) return default_shell;
    // Only a text containing a separator is treated as a path and checked; a bare name such as
    // "fish" is kept even if it does not exist.
    if (shell.find_first_of("/\\") != std::string::npos && !path_readable(shell)) return default_shell;
    return shell;
}

std::string powershell_hook_script(bool suggestions) {
    // Wraps the user's existing prompt function. It prepends an OSC 9;9 report with the quoted
    // provider path, but only when the current location is on the file system.
    std::string s =
        "\n"
        "$global:__korvix_prompt = $function:prompt\n"
        "function global:prompt {\n"
        "    $shown = & $global:__korvix_prompt\n"
        "    $where = $executionContext.SessionState.Path.CurrentLocation\n"
        "    if ($where.Provider.Name -eq 'FileSystem') {\n"
        "        $shown = \"$([char]27)]9;9;`\"$($where.ProviderPath)`\"$([char]27)\\$shown\"\n"
        "    }\n"
        "    $shown\n"
        "}\n";
    // Wrapped in try/catch so a session without PSReadLine starts without an error.
    if (suggestions) s += "\ntry { Set-PSReadLineOption -PredictionSource History } catch { }\n";
    return s;
}

std::string encode_powershell_command(std::string_view ascii_script) {
    std::string utf16;
    utf16.reserve(ascii_script.size() * 2);
    // Each byte becomes one little-endian UTF-16 unit with a zero high byte, which is correct only
    // for ASCII input.
    for (char c : ascii_script) {
        utf16 += c;
        utf16 += '\0';
    }
    return base64::encode(utf16);
}

// The POSIX hooks percent-encode every byte outside [A-Za-z0-9/._~-], so no folder name can end
// or inject an escape sequence; the report's reader decodes %XX.
std::string bash_init_script() {
    // The hook saves $? on entry and returns it, so the prompt still sees the status of the user's
    // last command. It is added to PROMPT_COMMAND only once, as the first array element or the
    // first ";" separated entry.
    return R"(# korvix shell integration for bash: the user's own start-up file first, then a
# hook that reports the working folder (OSC 7) before each prompt.
if [ -f ~/.bashrc ]; then
    . ~/.bashrc
fi

__korvix_osc7() {
    local __korvix_status=$? LC_ALL=C __korvix_path=$PWD __korvix_out= __korvix_c __korvix_i
    for (( __korvix_i = 0; __korvix_i < ${#__korvix_path}; __korvix_i++ )); do
        __korvix_c=${__korvix_path:__korvix_i:1}
        case $__korvix_c in
            [A-Za-z0-9/._~-]) __korvix_out+=$__korvix_c ;;
            *) printf -v __korvix_c '%%%02X' "'$__korvix_c"; __korvix_out+=$__korvix_c ;;
        esac
    done
    printf '\033]7;file://%s%s\033\\' "$HOSTNAME" "$__korvix_out"
    return $__korvix_status
}

if [[ ${PROMPT_COMMAND@a} == *a* ]]; then
    if [[ " ${PROMPT_COMMAND[*]} " != *" __korvix_osc7 "* ]]; then
        PROMPT_COMMAND=(__korvix_osc7 "${PROMPT_COMMAND[@]}")
    fi
elif [[ ";${PROMPT_COMMAND:-};" != *";__korvix_osc7;"* ]]; then
    PROMPT_COMMAND="__korvix_osc7${PROMPT_COMMAND:+;$PROMPT_COMMAND}"
fi
)";
}

// KORVIX_USER_ZDOTDIR comes from shell_command, which sets it to the user's ZDOTDIR or strips it.
// The precmd hook is installed only in interactive shells.
std::string zsh_env_script() {
    return R"(# korvix shell integration for zsh. ZDOTDIR pointed here only so that zsh reads this file
# first: put the user's ZDOTDIR back so the other start-up files come from the usual place.
if [[ -n ${KORVIX_USER_ZDOTDIR+set} ]]; then
    ZDOTDIR=$KORVIX_USER_ZDOTDIR
    unset KORVIX_USER_ZDOTDIR
else
    unset ZDOTDIR
fi
if [[ -f ${ZDOTDIR:-$HOME}/.zshenv ]]; then
    source ${ZDOTDIR:-$HOME}/.zshenv
fi
if [[ -o interactive ]]; then
    __korvix_osc7() {
        emulate -L zsh
        local LC_ALL=C out= c i
        for (( i = 1; i <= ${#PWD}; i++ )); do
            c=${PWD[i]}
            if [[ $c == [A-Za-z0-9/._~-] ]]; then
                out+=$c
            else
                printf -v c '%%%02X' "'$c"
                out+=$c
            fi
        done
        printf '\033]7;file://%s%s\033\\' "$HOST" "$out"
    }
    autoload -Uz add-zsh-hook
    add-zsh-hook precmd __korvix_osc7
fi
)";
}

// The C++ text holds four backslashes before the closing quote. Fish's single quotes reduce them
// to two, and printf turns those into one, so the report ends with ESC and a backslash. URL
// escaping turns "/" into %2F, which is put back.
std::string fish_init_command() {
    return "function __korvix_osc7 --on-event fish_prompt; "
           "printf '\\e]7;file://%s%s\\e\\\\\\\\' (prompt_hostname) "
           "(string escape --style=url -- $PWD | string replace -a '%2F' '/'); end";
}

platform::CommandSpec shell_command(const std::string& shell, const ShellContext& context) {
    platform::CommandSpec cmd;
    cmd.program = shell;
    const std::string name = shell_program_name(shell);
    if (name == "pwsh" || name == "powershell") {
        // -NoExit keeps PowerShell open after the hook script runs, so the script becomes the
        // start of the interactive session.
        cmd.args = {"-NoLogo", "-NoExit", "-EncodedCommand",
                    encode_powershell_command(powershell_hook_script(context.suggestions))};
    } else if (name == "cmd") {
        // An inherited PROMPT wins over the reporting prompt.
        if (!context.own_env_has_prompt) cmd.set_env("PROMPT", std::string(cmd_prompt));
    } else if (!context.integration_folder.empty()) {
        const std::string& folder = context.integration_folder;
        if (name == "bash") {
            // --rcfile replaces ~/.bashrc, which the init script sources itself; -i forces an
            // interactive shell.
            cmd.args = {"--rcfile", folder + "/" + std::string(bash_init_file), "-i"};
        } else if (name == "zsh") {
            cmd.set_env("ZDOTDIR", folder + "/" + std::string(zsh_folder));
            if (context.own_zdotdir)
                cmd.set_env("KORVIX_USER_ZDOTDIR", *context.own_zdotdir);
            else
                cmd.env_remove.push_back("KORVIX_USER_ZDOTDIR");
        } else if (name == "fish") {
            cmd.args = {"--init-command", fish_init_command()};
        }
    }
    return cmd;
}

}  // namespace korvix::session
