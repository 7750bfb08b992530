/*
 * Builds the environment edits for a child shell. One step drops the variables of launching tools,
 * by exact name or prefix, plus LINES and COLUMNS. The other sets the terminal identity variables
 * and a UTF-8 LANG when the inherited environment leaves the locale unset.
 */
#include "session/child_environment.h"

#include <array>

#include "platform/env.h"

namespace korvix::session {

bool is_filtered_variable(std::string_view name) {
    // Whole-name matches; each must equal the name byte for byte.
    static constexpr std::array<std::string_view, 7> exact = {"INIT_CWD",
                                                              "CLAUDECODE",
                                                              "CLAUDE_PID",
                                                              "CLAUDE_EFFORT",
                                                              "CLAUDE_CODE_EXECPATH",
                                                              "CLAUDE_CODE_ENTRYPOINT",
                                                              "CLAUDE_CODE_CHILD_SESSION"};
    // Any name that starts with one of these, or equals it, is filtered.
    static constexpr std::array<std::string_view, 4> prefixes = {"npm_", "ELECTRON_", "CLAUDE_CODE_SESSION_",
                                                                 "CLAUDE_CODE_MESSAGING_"};
    for (auto e : exact) {
        if (name == e) return true;
    }
    for (auto p : prefixes) {
        // substr clamps to the name's length, so a name shorter than the prefix compares unequal:
        // "npm" does not match "npm_", while "npm_config_cache" does.
        if (name.substr(0, p.size()) == p) return true;
    }
    return false;
}

void add_child_environment(platform::CommandSpec& command, const std::vector<std::string>& own_env,
                           std::string_view version, const std::function<bool(const std::string&)>& locale_available) {
    for (const auto& entry : own_env) {
        std::string_view name = platform::environment_entry_name(entry);
        // Only names actually present in the inherited environment are queued for removal; nothing
        // is removed blindly here.
        if (is_filtered_variable(name)) command.env_remove.emplace_back(name);
    }
    // Removed whether or not they are inherited, so a value left over from an outer terminal
    // cannot reach the shell.
    command.env_remove.emplace_back("LINES");
    command.env_remove.emplace_back("COLUMNS");
    command.set_env("TERM", "xterm-256color");
    command.set_env("COLORTERM", "truecolor");
    command.set_env("TERM_PROGRAM", "korvix");
    command.set_env("TERM_PROGRAM_VERSION", std::string(version));
    // A LANG or LC_ALL that is present leaves the locale alone; the probe for the en_US locale
    // runs only when both are absent.
    if (!platform::find_environment_value(own_env, "LANG") && !platform::find_environment_value(own_env, "LC_ALL")) {
        command.set_env("LANG", locale_available("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8");
    }
}

}  // namespace korvix::session
