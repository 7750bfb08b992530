// Files on Windows: exclusive creation, writes, replacing a file that exists, reading only
// regular files, new folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/new_file.h"
#include "platform/process_win_text.h"
#include "win_test_util.h"

namespace korvix::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_all;
using testing::WinTempDir;

TEST(WindowsFiles, NewFilesAreCreatedOnlyOnce) {
    WinTempDir dir("newfile");
    const fs::path file = dir.path / u8"setup \u00e9.exe";
    auto made = create_new_file(file);
    ASSERT_TRUE(made) << made.error().text();
    const std::string bytes = std::string(200000, 'x') + std::string("\0\r\n\x1a", 4);
    ASSERT_TRUE((*made)->write(bytes));
    ASSERT_TRUE((*made)->close());
    ASSERT_TRUE((*made)->close());  // a second close changes nothing
    EXPECT_EQ(read_all(file), bytes);

    // The name is taken now: by this program's file, or by anyone's.
    auto again = create_new_file(file);
    ASSERT_FALSE(again);
    EXPECT_FALSE(again.error().text().empty());
    EXPECT_EQ(read_all(file), bytes);
    fs::create_directory(dir.path / "folder");
    EXPECT_FALSE(create_new_file(dir.path / "folder"));
    EXPECT_FALSE(create_new_file(dir.path / "missing" / "file"));
}

TEST(WindowsFiles, NewFoldersAreCreatedOnlyOnce) {
    WinTempDir dir("newfolder");
    const fs::path folder = dir.path / "parents" / "made" / u8"own \u6587";
    ASSERT_TRUE(create_new_private_folder(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(create_new_private_folder(folder));  // it exists now
    EXPECT_FALSE(create_new_private_folder_only(folder));
    EXPECT_FALSE(create_new_private_folder_only(dir.path / "no" / "parent"));
    std::ofstream(dir.path / "file") << "x";
    EXPECT_FALSE(create_new_private_folder_only(dir.path / "file"));
    ASSERT_TRUE(create_new_private_folder_only(dir.path / "alone"));
    EXPECT_TRUE(fs::is_directory(dir.path / "alone"));
}

// A temporary file is made anew each time: a stale one is removed first, and a link planted at its
// name is deleted itself, never written through.
TEST(WindowsFiles, TemporaryFilesAreMadeAnew) {
    WinTempDir dir("write");
    const fs::path file = dir.path / "store.json.tmp";
    ASSERT_TRUE(write_temporary_file(file, "a longer first text"));
    EXPECT_EQ(read_all(file), "a longer first text");
    ASSERT_TRUE(write_temporary_file(file, "short"));
    EXPECT_EQ(read_all(file), "short");
    ASSERT_TRUE(write_temporary_file(file, ""));
    EXPECT_EQ(fs::file_size(file), 0u);
    auto failed = write_temporary_file(dir.path / "missing" / "store.json", "x");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().text().find("could not write"), std::string::npos) << failed.error().text();

    const fs::path victim = dir.path / "victim";
    std::ofstream(victim, std::ios::binary) << "someone else's file";
    fs::remove(file);
    if (!CreateSymbolicLinkW(file.c_str(), victim.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "no symbolic links here: " << win_error_text(GetLastError());
    }
    ASSERT_TRUE(write_temporary_file(file, "new text"));
    EXPECT_EQ(read_all(victim), "someone else's file");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(read_all(file), "new text");
}

TEST(WindowsFiles, ReplaceMovesOverAnExistingFile) {
    WinTempDir dir("replace");
    const fs::path from = dir.path / "store.json.tmp", to = dir.path / "store.json";
    ASSERT_TRUE(write_temporary_file(to, "old"));
    ASSERT_TRUE(write_temporary_file(from, "new"));
    ASSERT_TRUE(replace_file(from, to));
    EXPECT_EQ(read_all(to), "new");
    EXPECT_FALSE(fs::exists(from));

    // To a name that is free.
    ASSERT_TRUE(write_temporary_file(from, "newer"));
    ASSERT_TRUE(replace_file(from, dir.path / "fresh.json"));
    EXPECT_EQ(read_all(dir.path / "fresh.json"), "newer");

    // A folder in the way is never replaced; the new text stays where it was.
    ASSERT_TRUE(write_temporary_file(from, "kept"));
    fs::create_directories(dir.path / "taken" / "x");
    auto refused = replace_file(from, dir.path / "taken");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("could not rename"), std::string::npos) << refused.error().text();
    EXPECT_EQ(read_all(from), "kept");
    EXPECT_TRUE(fs::is_directory(dir.path / "taken" / "x"));
}

TEST(WindowsFiles, OnlyRegularFilesAreRead) {
    WinTempDir dir("read");
    const fs::path file = dir.path / u8"r\u00e9gulier.json";
    ASSERT_TRUE(write_temporary_file(file, "0123456789"));

    FileRead r = read_regular_file(file, 10);
    EXPECT_EQ(r.status, FileRead::Status::Read) << r.error;
    EXPECT_EQ(r.bytes, "0123456789");

    r = read_regular_file(file, 9);
    EXPECT_EQ(r.status, FileRead::Status::TooLarge);
    EXPECT_TRUE(r.bytes.empty());

    r = read_regular_file(dir.path, 1000);
    EXPECT_EQ(r.status, FileRead::Status::NotRegular);

    // A device name opens a device, not a file on a disk.
    r = read_regular_file("NUL", 1000);
    EXPECT_EQ(r.status, FileRead::Status::NotRegular) << r.error;

    r = read_regular_file(dir.path / "missing.json", 1000);
    EXPECT_EQ(r.status, FileRead::Status::Failed);
    EXPECT_FALSE(r.error.empty());

    ASSERT_TRUE(write_temporary_file(dir.path / "empty.json", ""));
    r = read_regular_file(dir.path / "empty.json", 0);
    EXPECT_EQ(r.status, FileRead::Status::Read) << r.error;
    EXPECT_TRUE(r.bytes.empty());
}

}  // namespace
}  // namespace korvix::platform
