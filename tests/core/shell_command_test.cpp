// Shell choice, start commands and prompt hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/shell_command.h"

namespace korvix::session {
namespace {

TEST(ShellProgramName, TakesTheLowerCaseNameWithoutExe) {
    struct Case {
        std::string shell, name;
    };
    const std::vector<Case> cases = {
        {"C:\\Program Files\\PowerShell\\7\\pwsh.exe", "pwsh"},
        {"CMD.EXE", "cmd"},
        {"PowerShell.EXE", "powershell"},
        {"bash", "bash"},
        {"/usr/bin/zsh", "zsh"},
        {"C:/tools\\Fish.Exe", "fish"},
        {"/usr/bin/", ""},
        {".exe", ""},
        {"x.exe.exe", "x.exe"},
        {"\xC3\x89Sh.EXE", "\xC3\x89sh"},  // only ASCII letters are lowered
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shell_program_name(c.shell), c.name) << c.shell;
}

TEST(ChooseShell, FallsBackOnlyForEmptySettingsAndUnreadablePaths) {
    auto readable = [](const std::string& p) { return p == "/bin/zsh" || p == "C:\\dir"; };
    const std::string fallback = "default-shell";
    EXPECT_EQ(choose_shell("", readable, fallback), fallback);
    EXPECT_EQ(choose_shell(" \t\n ", readable, fallback), fallback);
    EXPECT_EQ(choose_shell("  /bin/zsh  ", readable, fallback), "/bin/zsh");
    EXPECT_EQ(choose_shell("C:\\dir", readable, fallback), "C:\\dir");  // a folder passes the check
    EXPECT_EQ(choose_shell("/no/such/dir/fish", readable, fallback), fallback);
    EXPECT_EQ(choose_shell("C:\\missing\\pwsh.exe", readable, fallback), fallback);
    // A bare name is left to the search path, found or not.
    EXPECT_EQ(choose_shell(" fish ", readable, fallback), "fish");
    EXPECT_EQ(choose_shell("no-such-shell", readable, fallback), "no-such-shell");
}

constexpr const char* hook_321_base64 =
    "CgAkAGcAbABvAGIAYQBsADoAXwBfAGsAbwByAHYAaQB4AF8AcAByAG8AbQBwAHQAIAA9ACAAJABmAHUAbgBjAHQAaQBvAG4AOgBwAHIAbwBtAHAA"
    "dAAKAGYAdQBuAGMAdABpAG8AbgAgAGcAbABvAGIAYQBsADoAcAByAG8AbQBwAHQAIAB7AAoAIAAgACAAIAAkAHMAaABvAHcAbgAgAD0AIAAmACAA"
    "JABnAGwAbwBiAGEAbAA6AF8AXwBrAG8AcgB2AGkAeABfAHAAcgBvAG0AcAB0AAoAIAAgACAAIAAkAHcAaABlAHIAZQAgAD0AIAAkAGUAeABlAGMA"
    "dQB0AGkAbwBuAEMAbwBuAHQAZQB4AHQALgBTAGUAcwBzAGkAbwBuAFMAdABhAHQAZQAuAFAAYQB0AGgALgBDAHUAcgByAGUAbgB0AEwAbwBjAGEA"
    "dABpAG8AbgAKACAAIAAgACAAaQBmACAAKAAkAHcAaABlAHIAZQAuAFAAcgBvAHYAaQBkAGUAcgAuAE4AYQBtAGUAIAAtAGUAcQAgACcARgBpAGwA"
    "ZQBTAHkAcwB0AGUAbQAnACkAIAB7AAoAIAAgACAAIAAgACAAIAAgACQAcwBoAG8AdwBuACAAPQAgACIAJAAoAFsAYwBoAGEAcgBdADIANwApAF0A"
    "OQA7ADkAOwBgACIAJAAoACQAdwBoAGUAcgBlAC4AUAByAG8AdgBpAGQAZQByAFAAYQB0AGgAKQBgACIAJAAoAFsAYwBoAGEAcgBdADIANwApAFwA"
    "JABzAGgAbwB3AG4AIgAKACAAIAAgACAAfQAKACAAIAAgACAAJABzAGgAbwB3AG4ACgB9AAoA";
constexpr const char* suggestions_tail_base64 =
    "CgB0AHIAeQAgAHsAIABTAGUAdAAtAFAAUwBSAGUAYQBkAEwAaQBuAGUATwBwAHQAaQBvAG4AIAAtAFAAcgBlAGQAaQBjAHQAaQBvAG4AUwBvAHUA"
    "cgBjAGUAIABIAGkAcwB0AG8AcgB5ACAAfQAgAGMAYQB0AGMAaAAgAHsAIAB9AAoA";

TEST(PowerShellHook, ScriptHasTheExpectedLengthAndReport) {
    const std::string plain = powershell_hook_script(false);
    const std::string with = powershell_hook_script(true);
    EXPECT_EQ(plain.size(), 321u);
    EXPECT_EQ(with.size(), 387u);
    EXPECT_EQ(with.substr(0, 321), plain);
    EXPECT_EQ(with.substr(321), "\ntry { Set-PSReadLineOption -PredictionSource History } catch { }\n");
    EXPECT_EQ(plain.front(), '\n');
    EXPECT_EQ(plain.back(), '\n');
    EXPECT_EQ(plain.find('\r'), std::string::npos);
    EXPECT_NE(plain.find("        $shown = \"$([char]27)]9;9;`\"$($where.ProviderPath)`\"$([char]27)\\$shown\"\n"),
              std::string::npos);
}

TEST(PowerShellHook, EncodesUtf16LittleEndianInStandardBase64) {
    EXPECT_EQ(encode_powershell_command(powershell_hook_script(false)), hook_321_base64);
    EXPECT_EQ(encode_powershell_command(powershell_hook_script(true)),
              std::string(hook_321_base64) + suggestions_tail_base64);
    // Padding: 2 and 4 bytes of UTF-16.
    EXPECT_EQ(encode_powershell_command("a"), "YQA=");
    EXPECT_EQ(encode_powershell_command("ab"), "YQBiAA==");
    EXPECT_EQ(encode_powershell_command("abc"), "YQBiAGMA");
    EXPECT_EQ(encode_powershell_command(""), "");
}

struct CommandCase {
    std::string shell;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env_set;
    std::vector<std::string> env_remove;
};

TEST(ShellCommand, AddsEachShellsHook) {
    ShellContext ctx;
    ctx.suggestions = false;
    ctx.integration_folder = "/run/user/1000/korvix";
    const std::string ps = encode_powershell_command(powershell_hook_script(false));
    const std::vector<CommandCase> cases = {
        {"powershell.exe", {"-NoLogo", "-NoExit", "-EncodedCommand", ps}, {}, {}},
        {"C:\\Program Files\\PowerShell\\7\\pwsh.exe", {"-NoLogo", "-NoExit", "-EncodedCommand", ps}, {}, {}},
        {"/usr/bin/pwsh", {"-NoLogo", "-NoExit", "-EncodedCommand", ps}, {}, {}},
        {"CMD.EXE", {}, {{"PROMPT", "$E]9;9;$P$E\\$P$G"}}, {}},
        // The system shells by the full paths Windows keeps them at.
        {"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe",
         {"-NoLogo", "-NoExit", "-EncodedCommand", ps},
         {},
         {}},
        {"C:\\Windows\\system32\\cmd.exe", {}, {{"PROMPT", "$E]9;9;$P$E\\$P$G"}}, {}},
        {"/bin/bash", {"--rcfile", "/run/user/1000/korvix/bash-init.sh", "-i"}, {}, {}},
        {"zsh", {}, {{"ZDOTDIR", "/run/user/1000/korvix/zsh"}}, {"KORVIX_USER_ZDOTDIR"}},
        {"fish", {"--init-command", fish_init_command()}, {}, {}},
        {"/bin/dash", {}, {}, {}},
        {"nu", {}, {}, {}},
    };
    for (const auto& c : cases) {
        auto cmd = shell_command(c.shell, ctx);
        EXPECT_EQ(cmd.program, c.shell);
        EXPECT_EQ(cmd.args, c.args) << c.shell;
        EXPECT_EQ(cmd.env_set, c.env_set) << c.shell;
        EXPECT_EQ(cmd.env_remove, c.env_remove) << c.shell;
    }
}

TEST(ShellCommand, RespectsTheUsersPromptAndZdotdir) {
    ShellContext ctx;
    ctx.own_env_has_prompt = true;
    ctx.own_zdotdir = "/home/u/.config/zsh";
    ctx.integration_folder = "/rt";
    EXPECT_TRUE(shell_command("cmd.exe", ctx).env_set.empty());
    auto zsh = shell_command("zsh", ctx);
    EXPECT_EQ(zsh.env_set, (std::vector<std::pair<std::string, std::string>>{
                               {"ZDOTDIR", "/rt/zsh"}, {"KORVIX_USER_ZDOTDIR", "/home/u/.config/zsh"}}));
    EXPECT_TRUE(zsh.env_remove.empty());
    // The suggestions line reaches the encoded script.
    ctx.suggestions = true;
    EXPECT_EQ(shell_command("pwsh", ctx).args.back(), encode_powershell_command(powershell_hook_script(true)));
}

TEST(ShellCommand, PosixShellsGetNoHookWithoutAnIntegrationFolder) {
    ShellContext ctx;  // as on Windows, or when the folder could not be written
    for (const char* shell : {"bash", "zsh", "fish"}) {
        auto cmd = shell_command(shell, ctx);
        EXPECT_TRUE(cmd.args.empty()) << shell;
        EXPECT_TRUE(cmd.env_set.empty()) << shell;
    }
}

TEST(PosixHooks, EveryHookPercentEncodesAndEndsWithStringTerminator) {
    const std::string bash = bash_init_script();
    EXPECT_NE(bash.find(". ~/.bashrc"), std::string::npos);
    // The user's file runs before the hook is installed.
    EXPECT_LT(bash.find(". ~/.bashrc"), bash.find("PROMPT_COMMAND="));
    EXPECT_NE(bash.find("[A-Za-z0-9/._~-]"), std::string::npos);
    EXPECT_NE(bash.find("'\\033]7;file://%s%s\\033\\\\'"), std::string::npos);
    const std::string zsh = zsh_env_script();
    EXPECT_NE(zsh.find("add-zsh-hook precmd __korvix_osc7"), std::string::npos);
    EXPECT_NE(zsh.find("[A-Za-z0-9/._~-]"), std::string::npos);
    EXPECT_EQ(fish_init_command(),
              "function __korvix_osc7 --on-event fish_prompt; printf '\\e]7;file://%s%s\\e\\\\\\\\' (prompt_hostname) "
              "(string escape --style=url -- $PWD | string replace -a '%2F' '/'); end");
}

}  // namespace
}  // namespace korvix::session
