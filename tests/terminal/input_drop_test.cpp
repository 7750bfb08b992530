// Dropped paths quoted per shell, including hostile file names.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "terminal/input_drop.h"

extern char** environ;

namespace korvix::input {
namespace {

struct Row {
    const char* shell;
    std::string path;
    std::string quoted;
};

TEST(InputDropQuoting, Cmd) {
    const Row rows[] = {
        {"cmd", "C:\\tmp\\a.txt", "C:\\tmp\\a.txt"},
        {"cmd", "C:\\Program Files\\x.txt", "\"C:\\Program Files\\x.txt\""},
        {"cmd", "C:\\a\tb", "\"C:\\a?b\""},  // tab: white space and control
        {"cmd", "C:\\a\nb", "\"C:\\a?b\""},
        {"cmd",
         "C:\\a\x01"
         "b",
         "C:\\a?b"},
        {"cmd",
         "C:\\a\xc2\xa0"
         "b",
         "\"C:\\a\xc2\xa0"
         "b\""},  // no-break space
        {"cmd",
         "C:\\a\xe3\x80\x80"
         "b",
         "\"C:\\a\xe3\x80\x80"
         "b\""},  // ideographic space
        {"cmd", "C:\\a$b", "C:\\a$b"},
        {"cmd", "C:\\\xc3\xa9t\xc3\xa9", "C:\\\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& r : rows) EXPECT_EQ(quote_dropped_path(r.path, r.shell), r.quoted) << r.path;
    for (const char c : std::string("&()[]{}^=;!'+,`~")) {
        const std::string path = std::string("C:\\a") + c + "b";
        EXPECT_EQ(quote_dropped_path(path, "cmd.exe"), '"' + path + '"') << c;
    }
}

TEST(InputDropQuoting, PowerShell) {
    const Row rows[] = {
        {"pwsh", "C:\\tmp\\a.txt", "C:\\tmp\\a.txt"},
        {"pwsh", "C:\\Program Files\\x.txt", "\"C:\\Program Files\\x.txt\""},
        {"pwsh", "C:\\a&b", "\"C:\\a&b\""},
        // Double quotes would expand $ and backquote escapes: single quotes instead.
        {"pwsh", "C:\\$env:USERNAME", "'C:\\$env:USERNAME'"},
        {"pwsh", "C:\\a`b", "'C:\\a`b'"},
        {"pwsh", "C:\\it's $(calc)", "'C:\\it''s $(calc)'"},
        // PowerShell reads typographic quotes as quotes; single ones are doubled inside.
        {"pwsh", "C:\\it\xe2\x80\x99s", "'C:\\it\xe2\x80\x99\xe2\x80\x99s'"},
        {"pwsh", "C:\\\xe2\x80\x98x\xe2\x80\x9b", "'C:\\\xe2\x80\x98\xe2\x80\x98x\xe2\x80\x9b\xe2\x80\x9b'"},
        {"pwsh", "C:\\\xe2\x80\x9cx\xe2\x80\x9d", "'C:\\\xe2\x80\x9cx\xe2\x80\x9d'"},
        // Names only POSIX file systems allow.
        {"pwsh", "/tmp/a|b", "'/tmp/a|b'"},
        {"pwsh", "/tmp/a\"b", "'/tmp/a\"b'"},
        {"pwsh", "/tmp/a>b", "'/tmp/a>b'"},
        // Control characters become [char] codes in an expression.
        {"powershell", "C:\\a\nb", "('C:\\a'+[char]10+'b')"},
        {"powershell",
         "\x1b"
         "b'",
         "(''+[char]27+'b''')"},
        {"powershell", "C:\\a\x7f", "('C:\\a'+[char]127)"},
        {"powershell.exe",
         "C:\\a\xc2\x9b"
         "b",
         "('C:\\a'+[char]155+'b')"},
    };
    for (const auto& r : rows) EXPECT_EQ(quote_dropped_path(r.path, r.shell), r.quoted) << r.path;
}

TEST(InputDropQuoting, PosixShells) {
    const Row rows[] = {
        {"bash", "/tmp/a.txt", "/tmp/a.txt"},
        {"bash", "/tmp/my file", "'/tmp/my file'"},
        {"bash", "/tmp/it's", "'/tmp/it'\\''s'"},
        {"bash", "/tmp/$HOME `id` $(id)", "'/tmp/$HOME `id` $(id)'"},
        {"bash", "/tmp/a\\b\"c", "'/tmp/a\\b\"c'"},
        {"bash", "/tmp/*?[~!#;&|<>]", "'/tmp/*?[~!#;&|<>]'"},
        {"bash", "/tmp/\xe2\x80\x98x\xe2\x80\x9d", "'/tmp/\xe2\x80\x98x\xe2\x80\x9d'"},
        {"bash", "/tmp/\xc3\xa9", "'/tmp/\xc3\xa9'"},
        {"bash", "", "''"},
        {"zsh", "~/x", "'~/x'"},
        {"sh", "/tmp/a=b", "'/tmp/a=b'"},
        // Control characters: $'...' where the shell has it, octal escapes for the quote and !.
        {"bash", "/tmp/a\nb", "$'/tmp/a\\012b'"},
        {"/usr/bin/zsh", "/tmp/it's!\t\\", "$'/tmp/it\\047s\\041\\011\\\\'"},
        {"ksh", "/tmp/\x1b[31m", "$'/tmp/\\033[31m'"},
        {"mksh", "/a\xc2\x85", "$'/a\\302\\205'"},
        // Plain sh has no escape form: the unquoted ? wildcard stands in.
        {"sh", "/tmp/a\nb", "'/tmp/a'?'b'"},
        {"dash", "\n/it's\n", "?'/it'\\''s'?"},
        {"unknown-shell", "/tmp/a\nb", "'/tmp/a'?'b'"},
        // fish reads \\ and \' inside single quotes.
        {"fish", "/tmp/it's", "'/tmp/it\\'s'"},
        {"fish", "/tmp/dir\\", "'/tmp/dir\\\\'"},
        {"fish", "/tmp/a\nb", "'/tmp/a'\\u000A'b'"},
        {"fish", "/tmp/a.txt", "/tmp/a.txt"},
        // Ill-formed UTF-8 becomes U+FFFD.
        {"bash", "/tmp/\xff", "'/tmp/\xef\xbf\xbd'"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(quote_dropped_path(r.path, r.shell), r.quoted) << r.shell << " " << r.path;
    }
}

TEST(InputDropQuoting, ShellKindFromProgram) {
    const std::pair<const char*, ShellKind> rows[] = {
        {"cmd", ShellKind::Cmd},
        {"C:\\Windows\\System32\\CMD.EXE", ShellKind::Cmd},
        {"powershell.exe", ShellKind::PowerShell},
        {"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe", ShellKind::PowerShell},
        {"C:\\Program Files\\PowerShell\\7\\pwsh.exe", ShellKind::PowerShell},
        {"/usr/bin/pwsh", ShellKind::PowerShell},
        {"bash", ShellKind::PosixAnsiC},
        {"/bin/zsh", ShellKind::PosixAnsiC},
        {"C:\\Program Files\\Git\\bin\\bash.exe", ShellKind::PosixAnsiC},
        {"ksh93", ShellKind::PosixAnsiC},
        {"/usr/bin/fish", ShellKind::Fish},
        {"sh", ShellKind::Posix},
        {"/bin/dash", ShellKind::Posix},
        {"", ShellKind::Posix},
        {"nonsense", ShellKind::Posix},
    };
    for (const auto& [program, kind] : rows) EXPECT_EQ(shell_kind(program), kind) << program;
}

TEST(InputDropQuoting, JoinedWithSpacesAndATrailingSpace) {
    EXPECT_EQ(dropped_paths_text({"C:\\Program Files\\x.txt", "C:\\tmp\\a.txt"}, "cmd"),
              "\"C:\\Program Files\\x.txt\" C:\\tmp\\a.txt ");
    EXPECT_EQ(dropped_paths_text({"/tmp/a"}, "bash"), "/tmp/a ");
    EXPECT_EQ(dropped_paths_text({}, "bash"), "");
    EXPECT_EQ(quote_dropped_paths({"/a b", "/c"}, ShellKind::Posix), (std::vector<std::string>{"'/a b'", "/c"}));
}

#ifndef _WIN32
// Runs `shell -c "printf %s WORD"` in `dir` and returns what it printed.
std::string shell_prints(const std::string& shell, const std::string& word, const std::string& dir) {
    int fds[2];
    if (pipe(fds) != 0) return "<pipe failed>";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    const std::string script = "cd '" + dir + "' && printf %s " + word;
    std::vector<char*> argv{const_cast<char*>(shell.c_str()), const_cast<char*>("-c"),
                            const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, shell.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    if (rc != 0) return "<spawn failed>";
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

// The quoted word, read back by a real shell, must be exactly the file name: nothing expanded,
// split, executed or cut short.
TEST(InputDropQuoting, RealShellsReadBackHostileNames) {
    const std::vector<std::string> names = {
        "plain.txt",
        "with space",
        "it's",
        "\"double\"",
        "$HOME",
        "`id`",
        "$(id)",
        "back\\slash\\",
        "semi;colon&amp|pipe<in>out",
        "glob*?[a]{b,c}~!#%^=",
        "\xe2\x80\x98typographic\xe2\x80\x99 \xe2\x80\x9cquotes\xe2\x80\x9d",
        "new\nline",
        "tab\tand\x1b[31mescape",
        "del\x7f",
        "lead-\n-and-trail\n",
        "'\n'",
    };
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("korvix-drop-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& n : names) std::ofstream(dir / n).put('x');

    int shells_run = 0;
    for (const char* shell :
         {"/bin/bash", "/bin/dash", "/bin/sh", "/usr/bin/zsh", "/usr/bin/fish", "/usr/bin/ksh", "/usr/bin/mksh"}) {
        if (access(shell, X_OK) != 0) continue;
        ++shells_run;
        for (const auto& n : names) {
            const std::string path = (dir / n).string();
            const std::string quoted = quote_dropped_path(path, shell);
            EXPECT_EQ(shell_prints(shell, quoted, dir.string()), path) << shell << " " << quoted;
        }
    }
    std::filesystem::remove_all(dir);
    if (shells_run == 0) GTEST_SKIP() << "no POSIX shell installed";
}
#endif

}  // namespace
}  // namespace korvix::input
