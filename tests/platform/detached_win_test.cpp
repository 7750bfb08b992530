// Starting a program that outlives this one, on Windows: the arguments arrive as given, from a
// folder whose name holds blanks, in a process group and without a console of ours.
#include <gtest/gtest.h>
#include <windows.h>
#include <winternl.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/detached.h"
#include "platform/process_cmdline.h"
#include "platform/process_win_text.h"
#include "win_test_util.h"

namespace korvix::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_all;
using testing::WinTempDir;

std::vector<std::string> lines_with(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
        at = end + 1;
    }
    return out;
}

// Starts a copy of the test child from a folder like the update's (under the temporary folder,
// whose name may hold blanks) and returns its record.
std::string start_detached_child(const WinTempDir& dir, const std::vector<std::string>& args) {
    const fs::path folder = dir.path / u8"korvix update \u00e9";
    fs::create_directories(folder);
    const fs::path program = folder / u8"setup \u6587.exe";
    if (!fs::exists(program)) fs::copy_file(testing::test_child_program(), program);
    const fs::path record = dir.path / "record.txt";
    fs::remove(record);
    const std::u8string record8 = record.u8string();
    std::vector<std::string> all{std::string(record8.begin(), record8.end())};
    all.insert(all.end(), args.begin(), args.end());
    auto started = start_detached(program, all);
    if (!started) return "start failed: " + started.error().text();
    if (!testing::wait_for_file(record)) return "the child never wrote its record";
    return read_all(record);
}

TEST(DetachedStart, ArgumentsArriveAsGivenInANewProcessGroup) {
    WinTempDir dir("detached");
    const std::vector<std::string> args = {
        "/S", "/UPDATE", "", "two words", "quote\"inside", "trailing\\", "back\\\\slashes\\\"q", "caf\xc3\xa9"};
    const std::string record = start_detached_child(dir, args);
    EXPECT_EQ(lines_with(record, "arg:"), args) << record;
    // CREATE_NEW_PROCESS_GROUP: Ctrl+C in our console never reaches the setup.
    EXPECT_EQ(lines_with(record, "group:"), std::vector<std::string>{"new"}) << record;
}

TEST(DetachedStart, TheChildDoesNotShareOurConsole) {
    // Where the child reads its own (tests/platform/win_test_child.cpp).
    PROCESS_BASIC_INFORMATION info{};
    ASSERT_EQ(NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof info, nullptr), 0);
    HANDLE own_console;
    memcpy(&own_console, reinterpret_cast<const unsigned char*>(info.PebBaseAddress->ProcessParameters) + 16,
           sizeof own_console);
    if (!own_console || own_console == reinterpret_cast<HANDLE>(-1))
        GTEST_SKIP() << "this test program has no console (as under Wine without a terminal), so a child "
                        "could not share one either way";
    WinTempDir dir("detached-console");
    const std::string record = start_detached_child(dir, {"x"});
    const auto console = lines_with(record, "console:");
    ASSERT_EQ(console.size(), 1u) << record;
    EXPECT_NE(console[0], "yes") << record;  // DETACHED_PROCESS
}

TEST(DetachedStart, AProgramThatIsNotThereIsTheSystemsError) {
    WinTempDir dir("detached-missing");
    auto r = start_detached(dir.path / "missing.exe", {"/S"});
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().text().empty());
    EXPECT_EQ(r.error().text().rfind("error ", 0), std::string::npos) << r.error().text();  // the system's words
}

TEST(DetachedStart, ThisProcessIdIsTheSystems) { EXPECT_EQ(current_process_id(), GetCurrentProcessId()); }

}  // namespace
}  // namespace korvix::platform
