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

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("korvix-state-" + std::to_string(platform::current_process_id()) + "-" + random_id("t"));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(SystemPorts, StateSavesThroughTheFolderWriterAndReadsBack) {
    TempDir dir;
    Harness h;
    FolderStoreWriter writer(dir.path / "korvix");
    AppPorts ports = h.ports();
    ports.store_writer = &writer;
    AppState s(store_with({workspace("wA", {pane("a1")})}), false, ports);
    s.set_pane_name("a1", "named");
    h.clock.advance(400);
    ASSERT_TRUE(h.errors.lines.empty()) << h.errors.lines.front();
    auto back = read_store_file(dir.path / "korvix" / kStoreFileName);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->workspaces->workspaces.at(0).panes.at(0).name, "named");
}

TEST(SystemPorts, FolderWriterRefusesWhileSavesAreBlocked) {
    TempDir dir;
    FolderStoreWriter writer(dir.path);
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
    fs::create_directory_symlink(dir.path, dir.path / "link");
    EXPECT_TRUE(probe.is_directory((dir.path / "link").string()));  // links are followed
#endif
    { std::ofstream(dir.path / "file") << "x"; }
    EXPECT_FALSE(probe.is_directory((dir.path / "file").string()));
    EXPECT_FALSE(probe.is_directory((dir.path / "missing").string()));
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

}  // namespace
}  // namespace korvix::testing
