// Files on Windows: exclusive creation, writes, replacing a file that exists, reading only
// regular files, new folders.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/new_file.h"
#include "platform/process_win_text.h"
#include "util/fs_path.h"
#include "util/utf8.h"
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

// A scanner or a backup program opens the store without delete sharing for a moment: the move
// waits for it to let go, within a bound, and reports the failure when it never does.
TEST(WindowsFiles, ReplaceWaitsForAFileHeldOpenForAMoment) {
    WinTempDir dir("held");
    const fs::path from = dir.path / u8"st\u00f6re.json.tmp", to = dir.path / u8"st\u00f6re.json";
    ASSERT_TRUE(write_temporary_file(to, "old"));
    auto hold = [&] {
        return CreateFileW(to.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };

    // Held throughout: the failure comes after the bound, with the system's reason.
    ASSERT_TRUE(write_temporary_file(from, "new"));
    HANDLE held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << win_error_text(GetLastError());
    const auto start = std::chrono::steady_clock::now();
    auto refused = replace_file(from, to, std::chrono::milliseconds(300));
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(refused) << "the open handle did not hold the file up";
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_NE(refused.error().text().find("could not rename"), std::string::npos) << refused.error().text();
    EXPECT_EQ(read_all(from), "new");

    // Let go after about 100 ms, well within the default bound: the move goes through.
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        CloseHandle(held);
    });
    auto replaced = replace_file(from, to);
    release.join();
    ASSERT_TRUE(replaced) << replaced.error().text();
    EXPECT_EQ(read_all(to), "new");
    EXPECT_FALSE(fs::exists(from));

    // A folder in the way is no passing hold: it fails at once, not after the bound.
    ASSERT_TRUE(write_temporary_file(from, "kept"));
    fs::create_directories(dir.path / "taken" / "x");
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(replace_file(from, dir.path / "taken", std::chrono::seconds(20)));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_EQ(read_all(from), "kept");
}

// Error texts are UTF-8: the system's reason whatever the ANSI code page, and every name, even
// one that is no valid UTF-16 (NTFS allows a lone surrogate, which path::string() throws on).
TEST(WindowsFiles, ErrorTextsAreUtf8) {
    WinTempDir dir("utf8");
    const std::string name = "k\xc3\xb8rvix \xe6\x96\x87 \xf0\x9f\x98\x80";
    const fs::path missing = dir.path / path_from_utf8(name);
    auto failed = write_temporary_file(missing / "store.json", "x");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().text().find(name + "\\store.json: "), std::string::npos) << failed.error().text();
    auto refused = replace_file(missing, dir.path / "store.json", std::chrono::milliseconds(0));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("could not rename " + path_to_utf8(dir.path) + "\\" + name + " to "),
              std::string::npos)
        << refused.error().text();
    const FileRead r = read_regular_file(missing, 10);
    EXPECT_EQ(r.status, FileRead::Status::Failed);
    for (const std::string& text : {failed.error().text(), refused.error().text(), r.error})
        EXPECT_TRUE(utf8::valid(text)) << text;

    const fs::path lone = dir.path / std::wstring{L'a', wchar_t(0xD800), L'b'} / "store.json";
    failed = write_temporary_file(lone, "x");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().text().find("a\xef\xbf\xbd"
                                         "b\\store.json: "),
              std::string::npos)
        << failed.error().text();
    refused = replace_file(lone, dir.path / "store.json", std::chrono::milliseconds(0));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("a\xef\xbf\xbd"
                                          "b\\store.json to "),
              std::string::npos)
        << refused.error().text();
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
