// The program's environment as Windows keeps it (UTF-16, names without regard to case), and the
// environment block a child is started with.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/process_cmdline.h"
#include "platform/process_win_text.h"
#include "win_test_util.h"

namespace korvix::platform {
namespace {

using testing::WinTempDir;

// Sets a variable for the test's length and removes it afterwards.
struct ScopedVariable {
    std::wstring name;
    ScopedVariable(std::wstring n, const wchar_t* value) : name(std::move(n)) {
        SetEnvironmentVariableW(name.c_str(), value);
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name.c_str(), nullptr); }
};

TEST(WindowsEnvironment, ReadsWhatTheSystemHolds) {
    ScopedVariable text(L"KORVIX_TEST_TEXT", L"caf\u00e9 \U0001F600");
    ScopedVariable empty(L"KORVIX_TEST_EMPTY", L"");
    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    ScopedVariable broken(L"KORVIX_TEST_BROKEN", lone);

    EXPECT_EQ(environment_text("KORVIX_TEST_TEXT"), "caf\xc3\xa9 \xf0\x9f\x98\x80");
    // Names differ only in case: the same variable.
    EXPECT_EQ(environment_text("korvix_test_text"), "caf\xc3\xa9 \xf0\x9f\x98\x80");
    EXPECT_TRUE(environment_present("Korvix_Test_Text"));

    EXPECT_EQ(environment_text("KORVIX_TEST_EMPTY"), "");
    EXPECT_TRUE(environment_present("KORVIX_TEST_EMPTY"));

    EXPECT_FALSE(environment_text("KORVIX_TEST_BROKEN"));  // not valid UTF-16
    EXPECT_TRUE(environment_present("KORVIX_TEST_BROKEN"));

    EXPECT_FALSE(environment_text("KORVIX_TEST_ABSENT"));
    EXPECT_FALSE(environment_present("KORVIX_TEST_ABSENT"));

    // A long value: more than the first guess of the buffer.
    const std::wstring long_value(5000, L'v');
    ScopedVariable big(L"KORVIX_TEST_LONG", long_value.c_str());
    EXPECT_EQ(environment_text("KORVIX_TEST_LONG"), std::string(5000, 'v'));

    const auto own = own_environment();
    EXPECT_NE(std::find(own.begin(), own.end(), "KORVIX_TEST_TEXT=caf\xc3\xa9 \xf0\x9f\x98\x80"), own.end());
    EXPECT_NE(std::find(own.begin(), own.end(), "KORVIX_TEST_EMPTY="), own.end());
    // Removed variables are gone at the next read.
    SetEnvironmentVariableW(L"KORVIX_TEST_EMPTY", nullptr);
    EXPECT_FALSE(environment_present("KORVIX_TEST_EMPTY"));
}

// A child started with the block that the edits give sees exactly those variables.
TEST(WindowsEnvironment, TheEditedBlockIsWhatTheChildSees) {
    ScopedVariable keep(L"KORVIX_KEEP", L"kept");
    ScopedVariable drop(L"Korvix_Drop", L"dropped");
    ScopedVariable replaced(L"KORVIX_REPLACED", L"old");
    const std::vector<std::string> base = own_environment();

    const auto edited = apply_environment_edits(
        base, {"KORVIX_DROP"}, {{"korvix_replaced", "new"}, {"KORVIX_ADDED", "\xc3\xa9t\xc3\xa9"}}, true);
    const std::u16string block16 = windows_environment_block(edited);
    std::wstring block(block16.begin(), block16.end());

    WinTempDir dir("env");
    const std::filesystem::path record = dir.path / "record.txt";
    std::wstring line = to_wide(windows_command_line(testing::test_child_program().string(), {record.string()}));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                               nullptr, &si, &pi))
        << win_error_text(GetLastError());
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_EQ(code, 0u);

    std::vector<std::string> seen;
    const std::string text = testing::read_all(record);
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string item = text.substr(at, end - at);
        if (item.rfind("env:", 0) == 0) seen.push_back(item.substr(4));
        at = end + 1;
    }
    const auto has = [&](const std::string& entry) { return std::find(seen.begin(), seen.end(), entry) != seen.end(); };
    EXPECT_TRUE(has("KORVIX_KEEP=kept"));
    EXPECT_TRUE(has("KORVIX_ADDED=\xc3\xa9t\xc3\xa9"));
    // The new value under the setter's spelling; the old entry is gone whatever its case.
    EXPECT_TRUE(has("korvix_replaced=new"));
    EXPECT_FALSE(has("KORVIX_REPLACED=old"));
    for (const std::string& entry : seen) {
        std::string name(environment_entry_name(entry));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        EXPECT_NE(name, "KORVIX_DROP") << entry;
    }
    // Everything else came through: the child sees the parent's path.
    EXPECT_TRUE(find_environment_value(seen, "Path") || find_environment_value(seen, "PATH"));
}

}  // namespace
}  // namespace korvix::platform
