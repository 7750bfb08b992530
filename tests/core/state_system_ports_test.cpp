// The ports that need no UI framework, against the real file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/detached.h"
#include "platform/proc_cwd.h"
#include "state/store_file.h"
#include "state/system_ports.h"
#include "state_fakes.h"

namespace korvix::testing {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test under the system temp directory, named with the process id and a random
// id so parallel runs do not collide.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("korvix-state-" + std::to_string(platform::current_process_id()) + "-" + random_id("t"));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing if removal fails.
        fs::remove_all(path, ec);
    }
};

TEST(SystemPorts, StateSavesThroughTheFolderWriterAndReadsBack) {
    TempDir dir;
    Harness h;
    // The "korvix" subfolder does not exist yet, so the save has to create it.
    FolderStoreWriter writer(dir.path / "korvix");
    AppPorts ports = h.ports();
    // Only the store writer is real; the clock and the other ports stay fake.
    ports.store_writer = &writer;
    AppState s(store_with({workspace("wA", {pane("a1")})}), false, ports);
    s.set_pane_name("a1", "named");
    // 400 ms on the fake clock fires the debounced save.
    h.clock.advance(400);
    // Checked before the read, so a failed save shows its error instead of a missing file.
    ASSERT_EQ(h.errors.lines, std::vector<std::string>{});
    auto back = read_store_file(dir.path / "korvix" / kStoreFileName);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->workspaces->workspaces.at(0).panes.at(0).name, "named");
}

TEST(SystemPorts, FolderWriterRefusesWhileSavesAreBlocked) {
    TempDir dir;
    FolderStoreWriter writer(dir.path);
    // A blocked save is refused and leaves no store file behind.
    Result<void> r = writer.save(StoreData{}, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "the damaged store could not be set aside");
    EXPECT_FALSE(fs::exists(dir.path / kStoreFileName));
}

TEST(SystemPorts, FileProbe) {
    TempDir dir;
    SystemFileProbe probe;
    EXPECT_TRUE(probe.is_directory(dir.path.string()));
#ifndef _WIN32
    // A directory symlink is built inside the temp folder, so cleanup removes it too.
    fs::create_directory_symlink(dir.path, dir.path / "link");
    EXPECT_TRUE(probe.is_directory((dir.path / "link").string()));  // links are followed
#endif
    { std::ofstream(dir.path / "file") << "x"; }
    EXPECT_FALSE(probe.is_directory((dir.path / "file").string()));
    EXPECT_FALSE(probe.is_directory((dir.path / "missing").string()));
    // An empty path is never a directory.
    EXPECT_FALSE(probe.is_directory(""));
}

#ifndef _WIN32
// Windows has no supported way to read another process's folder.
TEST(ProcessCwd, ReadsTheFolderOfALiveProcess) {
    const auto here = platform::process_cwd(static_cast<uint32_t>(platform::current_process_id()));
    ASSERT_TRUE(here);
    EXPECT_EQ(*here, fs::current_path().string());
    EXPECT_FALSE(platform::process_cwd(0x7FFFFFF0u));  // no such process
}
#endif

// Standard error is a terminal, and its lines quote names and texts from outside: raw control
// characters in them would split the line, cut it short or drive the terminal.
TEST(StderrSink, EscapesControlCharactersOnly) {
    // Each case pairs raw input with the exact text expected on standard error, without the
    // trailing newline.
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain text, \\ and \"quotes\"", "plain text, \\ and \"quotes\""},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {std::string("cut\0here", 8), "cut\\u0000here"},
        {"\x1b[31mred\x1b]0;title\x07", "\\u001b[31mred\\u001b]0;title\\u0007"},
        {"\x01\x1f\x7f", "\\u0001\\u001f\\u007f"},
        {"C1: \xc2\x80 \xc2\x85 \xc2\x9b \xc2\x9f", "C1: \\u0080 \\u0085 \\u009b \\u009f"},
        {"kept: \xc2\xa0 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd",
         "kept: \xc2\xa0 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd"},
        {"not UTF-8: \x9b \xff \xc3", "not UTF-8: \\x9b \\xff \\xc3"},
        {"", ""},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        StderrSink().line(c.in);
        // Each call writes one line ending in a single newline, even for empty input.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.out + "\n") << c.in;
    }
}

}  // namespace
}  // namespace korvix::testing
