// Windows command lines, environment blocks and program look-up, and environment edits; plain
// functions tested on every platform.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/process_cmdline.h"

namespace korvix::platform {
namespace {

// The C runtime's splitting of the arguments after the program name.
std::vector<std::string> split_arguments(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string arg;
        bool quoted = false;
        for (; i < line.size(); ++i) {
            char c = line[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '\\') {
                size_t n = 0;
                while (i < line.size() && line[i] == '\\') ++n, ++i;
                if (i < line.size() && line[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2)
                        arg += '"';
                    else
                        quoted = !quoted;
                } else {
                    arg.append(n, '\\');
                    --i;
                }
                continue;
            }
            if (c == '"')
                quoted = !quoted;
            else
                arg += c;
        }
        out.push_back(arg);
    }
    return out;
}

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc", "abc"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"a\tb", "\"a\tb\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "a\\b"},
        {"a\\\\b c", "\"a\\\\b c\""},
        {"a b\\", "\"a b\\\\\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
        {"-EncodedCommand", "-EncodedCommand"},
    };
    for (const auto& [arg, quoted] : cases) EXPECT_EQ(quote_windows_argument(arg), quoted) << arg;
}

TEST(WindowsCommandLine, ArgumentsSurviveTheRoundTrip) {
    const std::vector<std::string> args = {"plain",
                                           "",
                                           "two words",
                                           "quote\"inside",
                                           "trailing\\",
                                           "both \\\"x\\\" \\",
                                           "\\\\server\\share path\\",
                                           "\"",
                                           "\\",
                                           "tab\there",
                                           "ü ñ"};
    std::string line = windows_command_line("C:\\Program Files\\PowerShell\\7\\pwsh.exe", args);
    EXPECT_EQ(line.rfind("\"C:\\Program Files\\PowerShell\\7\\pwsh.exe\" plain \"\" \"two words\"", 0), 0u) << line;
    auto parsed = split_arguments(line);
    ASSERT_EQ(parsed.size(), args.size() + 1);
    EXPECT_EQ(parsed[0], "C:\\Program Files\\PowerShell\\7\\pwsh.exe");
    for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(parsed[i + 1], args[i]) << i;
}

TEST(Utf16, ConvertsAndReplacesInvalidSequences) {
    EXPECT_EQ(utf8_to_utf16("a\xC3\xA9"), u"a\u00E9");
    EXPECT_EQ(utf8_to_utf16("\xF0\x9F\x98\x80"), std::u16string({0xD83D, 0xDE00}));
    EXPECT_EQ(utf8_to_utf16("\xFFx"), u"\uFFFDx");
    EXPECT_EQ(utf8_to_utf16("\xE2\x82"), u"\uFFFD");          // cut short
    EXPECT_EQ(utf8_to_utf16("\xC0\xAF"), u"\uFFFD\uFFFD");    // overlong
    EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80z"), u"\uFFFDz");    // a surrogate
    EXPECT_EQ(utf8_to_utf16("\xF4\x90\x80\x80"), u"\uFFFD");  // past U+10FFFF
}

TEST(WindowsEnvironmentBlock, SortedByNameWithoutCaseAndDoublyTerminated) {
    auto block = windows_environment_block({"zeta=1", "Path=C:\\x", "=C:=C:\\", "ALPHA=2", "alpha_2=3", "path2=4"});
    EXPECT_EQ(block, std::u16string(u"=C:=C:\\\0ALPHA=2\0alpha_2=3\0Path=C:\\x\0path2=4\0zeta=1\0\0", 52));
    EXPECT_EQ(windows_environment_block({}), std::u16string(u"\0\0", 2));
}

// A machine where a careless search finds programs: in the current folder (which CreateProcessW
// tries first), under relative PATH entries (which name it or folders below it), and copies of
// the system shells on PATH.
TEST(WindowsProgramLookup, BareNamesComeFromTheSystemFolderOrAbsolutePathFolders) {
    const std::set<std::string> files = {
        "C:\\Windows\\system32\\cmd.exe",
        "C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe",
        "C:\\Users\\j\\bin\\cmd.exe",
        "C:\\Users\\j\\bin\\powershell.exe",
        "C:\\Program Files\\PowerShell\\7\\pwsh.exe",
        "D:\\tools\\nu.exe",
        "D:\\tools\\python3.11",
        "\\\\server\\share\\fish.exe",
        // What a relative entry would find, as it names the current folder or a folder under it.
        ".\\nu.exe",
        "nu.exe",
        "bin\\nu.exe",
        "C:nu.exe",
        "\\nu.exe",
        ".\\zsh.exe",
        "zsh.exe",
    };
    auto is_file = [&](const std::string& p) { return files.count(p) > 0; };
    const std::string path =
        ".;;bin;C:;\\;C:\\Users\\j\\bin;\"C:\\Program Files\\PowerShell\\7\";D:\\tools\\;\\\\server\\share";
    const std::string sys = "C:\\Windows\\system32";
    const std::string ps = "C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe";
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"powershell.exe", ps},
        {"PowerShell.EXE", ps},
        {"powershell", ps},
        {"cmd.exe", "C:\\Windows\\system32\\cmd.exe"},
        {"CMD", "C:\\Windows\\system32\\cmd.exe"},
        {"pwsh", "C:\\Program Files\\PowerShell\\7\\pwsh.exe"},  // a quoted entry
        {"nu", "D:\\tools\\nu.exe"},                             // not in the relative entries first
        {"fish.exe", "\\\\server\\share\\fish.exe"},
        {"python3.11", "D:\\tools\\python3.11"},  // an extension already: no ".exe"
        {"zsh", std::nullopt},                    // only in the current folder
        {"korvix-missing", std::nullopt},
        {"", std::nullopt},
        // A folder part: as given, whatever exists.
        {"tools\\sh.exe", "tools\\sh.exe"},
        {".\\cmd.exe", ".\\cmd.exe"},
        {"C:cmd.exe", "C:cmd.exe"},
        {"D:/tools/nu.exe", "D:/tools/nu.exe"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(resolve_windows_program(name, sys, path, is_file), expected) << name;
}

TEST(WindowsProgramLookup, SystemShellsMissingFromTheSystemFolderAreSearchedOnPath) {
    const std::set<std::string> files = {"C:\\Users\\j\\bin\\cmd.exe", "C:\\Users\\j\\bin\\powershell.exe",
                                         "system32\\cmd.exe", "system32\\WindowsPowerShell\\v1.0\\powershell.exe"};
    auto is_file = [&](const std::string& p) { return files.count(p) > 0; };
    // Missing there, unknown, or a relative folder (which is never trusted).
    for (const std::string sys : {"C:\\Windows\\system32", "C:\\Windows\\system32\\", "", "system32"}) {
        EXPECT_EQ(resolve_windows_program("cmd", sys, "C:\\Users\\j\\bin", is_file), "C:\\Users\\j\\bin\\cmd.exe");
        EXPECT_EQ(resolve_windows_program("powershell.exe", sys, "C:\\Users\\j\\bin", is_file),
                  "C:\\Users\\j\\bin\\powershell.exe");
    }
    EXPECT_EQ(resolve_windows_program("cmd", "C:\\Windows\\system32", "", is_file), std::nullopt);
}

TEST(EnvironmentEdits, RemoveThenSetInOrder) {
    const std::vector<std::string> base = {"PATH=/bin", "TERM=dumb", "npm_x=1", "Keep=a=b", "LINES=5"};
    auto out =
        apply_environment_edits(base, {"npm_x", "LINES", "ABSENT"}, {{"TERM", "xterm-256color"}, {"NEW", ""}}, false);
    EXPECT_EQ(out, (std::vector<std::string>{"PATH=/bin", "Keep=a=b", "TERM=xterm-256color", "NEW="}));
    // Windows names ignore case: "Term" is replaced, "keep" removed.
    auto win = apply_environment_edits({"Term=dumb", "Keep=1", "=C:=C:\\"}, {"keep"}, {{"TERM", "x"}}, true);
    EXPECT_EQ(win, (std::vector<std::string>{"=C:=C:\\", "TERM=x"}));
    EXPECT_EQ(find_environment_value(base, "Keep"), "a=b");
    EXPECT_EQ(find_environment_value({"EMPTY="}, "EMPTY"), "");
    EXPECT_FALSE(find_environment_value(base, "KEEP").has_value());
    EXPECT_EQ(environment_entry_name("=C:=C:\\"), "=C:");
}

}  // namespace
}  // namespace korvix::platform
