// The private folder for shell-integration files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/folders.h"
#include "platform/runtime.h"

namespace korvix::platform {
namespace {

namespace fs = std::filesystem;

// Each test gets a tree named after the process id under the temporary folder, with
// XDG_RUNTIME_DIR pointed at its run folder and XDG_CACHE_HOME at its cache folder. TearDown puts
// both variables back and deletes the tree.
class RuntimeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("korvix-runtime-" + std::to_string(::getpid()));
        // Removing the tree first means anything left by an earlier run with the same process id
        // cannot leak into this one.
        fs::remove_all(root_);
        fs::create_directories(root_ / "run");
        fs::create_directories(root_ / "cache");
        fs::create_directories(root_ / "elsewhere");
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
            const char* v = std::getenv(name);
            // An unset variable is kept as nullopt, so TearDown unsets it again instead of setting
            // it to an empty value.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        fs::remove_all(root_);
    }
    static unsigned mode_of(const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        // lstat reports a link itself rather than its target. The mask keeps only the nine
        // permission bits, so a private folder reads as 0700.
        return st.st_mode & 0777;
    }
    fs::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A folder that exists but refuses this user (no search permission) cannot be a shell's working
// folder. Root may enter any folder, so as root the check runs as an ordinary user in a child.
TEST_F(RuntimeFolder, AFolderWithoutSearchPermissionCannotBeEntered) {
    const fs::path open = root_ / "elsewhere", closed = root_ / "closed";
    fs::create_directories(closed);
    // The tree and the open folder get search permission for everyone, so the child below can
    // still reach them after dropping its ids. The closed folder keeps read and write but has no
    // execute bit.
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(closed.c_str(), 0600), 0);
    EXPECT_TRUE(can_enter_folder(open.string()));
    // A missing folder and an empty path are both refused.
    EXPECT_FALSE(can_enter_folder((root_ / "missing").string()));
    EXPECT_FALSE(can_enter_folder(""));
    const std::string open_text = open.string(), closed_text = closed.string();
    if (::getuid() != 0) {
        EXPECT_FALSE(can_enter_folder(closed_text));
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed before the user, since after setuid the process may no longer
        // change its group. Exit code 3 means dropping root failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        ::_exit(can_enter_folder(open_text) ? (can_enter_folder(closed_text) ? 2 : 0) : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the open folder was refused, 2: the closed one was entered";
}

TEST_F(RuntimeFolder, UsesTheRuntimeFolderAndKeepsItPrivate) {
    fs::create_directory(root_ / "run" / "korvix");
    // Every permission bit is set first, so the test shows the existing folder being tightened
    // back to 0700 rather than merely created that way.
    fs::permissions(root_ / "run" / "korvix", fs::perms::all);  // opened up by someone
    auto folder = private_runtime_folder();
    ASSERT_TRUE(folder.ok()) << folder.error().text();
    EXPECT_EQ(*folder, root_ / "run" / "korvix");
    EXPECT_EQ(mode_of(*folder), 0700u);
    ASSERT_TRUE(write_private_file(*folder, "hook.sh", "one").ok());
    ASSERT_TRUE(write_private_file(*folder, "hook.sh", "two").ok());  // replaced, not appended
    std::ifstream f(*folder / "hook.sh");
    std::string content((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "two");
    EXPECT_EQ(mode_of(*folder / "hook.sh"), 0600u);
    // Exactly one entry means the two writes left no temporary file beside hook.sh.
    EXPECT_EQ(std::distance(fs::directory_iterator(*folder), fs::directory_iterator()), 1);  // no temporaries left
}

TEST_F(RuntimeFolder, ALinkInPlaceOfTheFolderIsRefused) {
    // With a link at the runtime location, the folder is expected under XDG_CACHE_HOME instead,
    // still with mode 0700.
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "run" / "korvix");
    auto folder = private_runtime_folder();
    ASSERT_TRUE(folder.ok()) << folder.error().text();
    EXPECT_EQ(*folder, root_ / "cache" / "korvix");
    EXPECT_EQ(mode_of(*folder), 0700u);
}

}  // namespace
}  // namespace korvix::platform
