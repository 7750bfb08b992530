// Files on Windows: exclusive creation, replacing a file through a file of its own, reading only
// regular files, new folders, following symbolic links, error texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/new_file.h"
#include "platform/process_win_text.h"
#include "state/store_file.h"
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

// What replace_file leaves in a folder at the temporary names of `target`.
std::vector<fs::path> temporaries(const fs::path& target) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(target.parent_path()))
        if (e.path().filename().native().rfind(target.filename().native() + L".tmp", 0) == 0) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A symbolic link as Windows makes it (developer mode or the right to make links). Wine 8's
// CreateSymbolicLinkW reports success and makes nothing, and it has no FSCTL_SET_REPARSE_POINT.
bool make_symbolic_link(const fs::path& link, const fs::path& target, bool folder = false) {
    const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) return false;
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Each call writes a file of its own and moves it over the target; nothing of it stays behind.
TEST(WindowsFiles, ReplaceWritesAFileOfItsOwnEachTime) {
    WinTempDir dir("write");
    const fs::path to = dir.path / u8"st\u00f6re.json";
    for (const std::string text : {"a longer first text", "short", ""}) {
        ASSERT_TRUE(replace_file(to, text));
        EXPECT_EQ(read_all(to), text);
        EXPECT_TRUE(temporaries(to).empty());
    }
    auto failed = replace_file(dir.path / "missing" / "store.json", "x");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().text().find("could not write " + path_to_utf8(dir.path / "missing" / "store.json.tmp.")),
              std::string::npos)
        << failed.error().text();
}

// Whatever sits at a temporary name blocks nothing: a folder, a read-only file (which Windows will
// not delete), a stale file from a failed save (which goes). Names of other patterns stay.
TEST(WindowsFiles, NothingAtATemporaryNameBlocksAReplace) {
    WinTempDir dir("planted");
    const fs::path to = dir.path / "store.json";
    for (const std::wstring name : {L"store.json.tmp", L"store.json.tmp.0123456789abcdef"}) {
        fs::remove_all(dir.path);
        fs::create_directories(dir.path);
        write_file(to, "old");
        fs::create_directories(dir.path / name / "inside");
        const fs::path read_only = dir.path / L"store.json.tmp.fedcba9876543210";
        write_file(read_only, "someone's");
        ASSERT_TRUE(SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
        const fs::path others[] = {dir.path / L"store.json.tmp0", dir.path / L"store.json.tmp.0123456789abcdefx",
                                   dir.path / L"store.json.tmp.0123456789abcdeg"};
        for (const fs::path& other : others) write_file(other, "not a leftover");
        for (int i = 0; i < 3; ++i) {
            const std::string text = "new " + std::to_string(i);
            auto r = replace_file(to, text);
            ASSERT_TRUE(r) << r.error().text();
            EXPECT_EQ(read_all(to), text);
        }
        EXPECT_TRUE(fs::is_directory(dir.path / name / "inside"));
        if (fs::exists(read_only)) {
            EXPECT_EQ(read_all(read_only), "someone's");
            SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        for (const fs::path& other : others) EXPECT_EQ(read_all(other), "not a leftover") << other.string();

        // A stale file of the pattern goes with the next call.
        fs::remove_all(dir.path / name);
        write_file(dir.path / name, "half a store");
        ASSERT_TRUE(replace_file(to, "newest"));
        EXPECT_FALSE(fs::exists(dir.path / name));
        EXPECT_EQ(read_all(to), "newest");
    }
}

TEST(WindowsFiles, ReplaceMovesOverAnExistingFile) {
    WinTempDir dir("replace");
    const fs::path to = dir.path / "store.json";
    write_file(to, "old");
    ASSERT_TRUE(replace_file(to, "new"));
    EXPECT_EQ(read_all(to), "new");

    // A folder in the way is never replaced; the new text stays in its temporary file, and the
    // next attempt leaves one such file, not two.
    const fs::path taken = dir.path / "taken";
    fs::create_directories(taken / "x");
    auto refused = replace_file(taken, "kept");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("could not rename " + path_to_utf8(taken) + ".tmp."), std::string::npos)
        << refused.error().text();
    EXPECT_NE(refused.error().text().find(" to " + path_to_utf8(taken) + ": "), std::string::npos)
        << refused.error().text();
    ASSERT_FALSE(replace_file(taken, "kept again"));
    const auto left = temporaries(taken);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(read_all(left[0]), "kept again");
    EXPECT_TRUE(fs::is_directory(taken / "x"));
}

// A scanner or a backup program opens the store without delete sharing for a moment: the move
// waits for it to let go, within a bound, and reports the failure when it never does.
TEST(WindowsFiles, ReplaceWaitsForAFileHeldOpenForAMoment) {
    WinTempDir dir("held");
    const fs::path to = dir.path / u8"st\u00f6re.json";
    write_file(to, "old");
    auto hold = [&] {
        return CreateFileW(to.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };

    // Held throughout: the failure comes after the bound, with the system's reason.
    HANDLE held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << win_error_text(GetLastError());
    const auto start = std::chrono::steady_clock::now();
    auto refused = replace_file(to, "new", std::chrono::milliseconds(300));
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(refused) << "the open handle did not hold the file up";
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_NE(refused.error().text().find("could not rename"), std::string::npos) << refused.error().text();
    EXPECT_EQ(read_all(to), "old");
    ASSERT_EQ(temporaries(to).size(), 1u);
    EXPECT_EQ(read_all(temporaries(to)[0]), "new");

    // Let go after about 100 ms, well within the default bound: the move goes through.
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        CloseHandle(held);
    });
    auto replaced = replace_file(to, "newer");
    release.join();
    ASSERT_TRUE(replaced) << replaced.error().text();
    EXPECT_EQ(read_all(to), "newer");
    EXPECT_TRUE(temporaries(to).empty());

    // A folder in the way is no passing hold: it fails at once, not after the bound.
    fs::create_directories(dir.path / "taken" / "x");
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(replace_file(dir.path / "taken", "kept", std::chrono::seconds(20)));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
}

// The file written is renamed through its own handle, opened without sharing: whatever someone
// moves to its temporary name meanwhile, it is the file written that takes the target's name.
TEST(WindowsFiles, TheFileWrittenCannotBeSwappedWhileItIsWritten) {
    WinTempDir dir("swap");
    const fs::path to = dir.path / "store.json";
    std::atomic<bool> stop{false};
    std::atomic<int> tried{0}, moved{0};
    std::thread swapper([&] {
        while (!stop) {
            std::error_code ec;
            for (fs::directory_iterator it(dir.path, ec), end; !ec && it != end; it.increment(ec)) {
                if (it->path().filename().native().rfind(L"store.json.tmp.", 0) != 0) continue;
                ++tried;
                // Someone else's file moved over the temporary name (a link would go the same way).
                write_file(dir.path / "spare", "planted");
                if (MoveFileExW((dir.path / "spare").c_str(), it->path().c_str(), MOVEFILE_REPLACE_EXISTING)) ++moved;
            }
        }
    });
    std::string text(1 << 20, 'x');
    for (int i = 0; i < 30; ++i) {
        text[0] = static_cast<char>('a' + i % 26);
        auto r = replace_file(to, text);
        if (!r) {
            ADD_FAILURE() << r.error().text();
            break;
        }
        if (read_all(to) != text) {
            ADD_FAILURE() << "save " << i << " put something else in place";
            break;
        }
    }
    stop = true;
    swapper.join();
    // Most of these land after the rename, at a name no longer in use; they block nothing either.
    std::printf("%d temporary names seen, %d files moved there\n", tried.load(), moved.load());
}

TEST(WindowsFiles, FoldersAreMadeWithTheirParents) {
    WinTempDir dir("folders");
    const fs::path deep = dir.path / "a" / u8"b \u00e9" / "c";
    ASSERT_TRUE(create_folders(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    ASSERT_TRUE(create_folders(deep));  // there already
    ASSERT_TRUE(create_folders(dir.path / "a" / "b2\\"));
    EXPECT_TRUE(fs::is_directory(dir.path / "a" / "b2"));
    write_file(dir.path / "file", "x");
    auto r = create_folders(dir.path / "file" / "sub");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), win_error_text(ERROR_ALREADY_EXISTS));
}

// The system's own words for a failure, in the user's language, as UTF-8: from the wide call, not
// from std::error_code::message(), which MinGW's library gives in the ANSI code page. The build
// runs this test once more under Wine in a Russian locale (code page 1251), where the two differ.
TEST(WindowsErrorTexts, AreTheSystemsOwnWordsInUtf8) {
    const bool russian = GetACP() == 1251;
    if (std::getenv("KORVIX_TEST_RUSSIAN") && !russian)
        GTEST_SKIP() << "the Russian locale did not reach Wine (code page " << GetACP()
                     << "): is ru_RU.UTF-8 there for it?";
    WinTempDir dir("words");
    write_file(dir.path / "file", "x");
    auto made = create_folders(dir.path / "file" / "korvix");
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().text(), win_error_text(ERROR_ALREADY_EXISTS));
    auto saved = save_store_in(dir.path / "file" / "korvix", StoreData{});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), "could not create the folder " + path_to_utf8(dir.path / "file" / "korvix") + ": " +
                                        win_error_text(ERROR_ALREADY_EXISTS));
    auto folder = platform::create_new_private_folder(dir.path / "file" / "korvix" / "update");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().text(), win_error_text(ERROR_ALREADY_EXISTS));
    fs::create_directories(dir.path / "taken" / "x");
    auto renamed = replace_file(dir.path / "taken", "x", std::chrono::milliseconds(0));
    ASSERT_FALSE(renamed);
    for (const std::string& text : {saved.error().text(), folder.error().text(), renamed.error().text()}) {
        EXPECT_TRUE(utf8::valid(text)) << text;
        // Cyrillic letters are two bytes in UTF-8, led by 0xD0 or 0xD1.
        if (russian) {
            EXPECT_NE(text.find_first_of("\xD0\xD1"), std::string::npos) << text;
        }
    }
    if (!russian) std::printf("code page %u: the texts are the system's, in its language\n", GetACP());
}

// Error texts are UTF-8: the system's reason whatever the ANSI code page, and every name, even
// one that is no valid UTF-16 (NTFS allows a lone surrogate, which path::string() throws on).
TEST(WindowsFiles, ErrorTextsAreUtf8) {
    WinTempDir dir("utf8");
    const std::string name = "k\xc3\xb8rvix \xe6\x96\x87 \xf0\x9f\x98\x80";
    const fs::path missing = dir.path / path_from_utf8(name);
    auto failed = replace_file(missing / "store.json", "x");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().text().find(name + "\\store.json.tmp."), std::string::npos) << failed.error().text();
    fs::create_directories(missing / "x");
    auto refused = replace_file(missing, "x", std::chrono::milliseconds(0));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("could not rename " + path_to_utf8(dir.path) + "\\" + name + ".tmp."),
              std::string::npos)
        << refused.error().text();
    const FileRead r = read_regular_file(dir.path / "absent", 10);
    EXPECT_EQ(r.status, FileRead::Status::Failed);
    for (const std::string& text : {failed.error().text(), refused.error().text(), r.error})
        EXPECT_TRUE(utf8::valid(text)) << text;

    const fs::path lone = dir.path / std::wstring{L'a', wchar_t(0xD800), L'b'} / "store.json";
    failed = replace_file(lone, "x");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().text().find("a\xef\xbf\xbd"
                                         "b\\store.json.tmp."),
              std::string::npos)
        << failed.error().text();
}

// The target a symbolic link holds, read from the reparse data as Windows lays it out: the tag, the
// data length, the substitute and print names' offsets and lengths, the flags, then the names.
TEST(WindowsFiles, SymbolicLinkTargetsFromReparseData) {
    auto buffer = [](ULONG tag, const std::wstring& substitute, const std::wstring& print, ULONG flags) {
        std::vector<unsigned char> b(20 + 2 * (substitute.size() + print.size()));
        auto put16 = [&b](size_t at, size_t v) {
            b[at] = static_cast<unsigned char>(v);
            b[at + 1] = static_cast<unsigned char>(v >> 8);
        };
        auto put32 = [&](size_t at, ULONG v) {
            put16(at, v & 0xFFFF);
            put16(at + 2, v >> 16);
        };
        put32(0, tag);
        put16(4, b.size() - 8);
        put16(8, print.size() * 2);  // substitute after print, as some tools write them
        put16(10, substitute.size() * 2);
        put16(12, 0);
        put16(14, print.size() * 2);
        put32(16, flags);
        for (size_t i = 0; i < print.size(); ++i) put16(20 + 2 * i, print[i]);
        for (size_t i = 0; i < substitute.size(); ++i) put16(20 + 2 * (print.size() + i), substitute[i]);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<unsigned char> data;
        std::optional<std::wstring> target;
    };
    const std::vector<Case> cases = {
        {"absolute",
         buffer(IO_REPARSE_TAG_SYMLINK, L"\\??\\C:\\dot files\\store.json", L"C:\\dot files\\store.json", 0),
         L"C:\\dot files\\store.json"},
        {"relative", buffer(IO_REPARSE_TAG_SYMLINK, L"..\\repo\\store.json", L"..\\repo\\store.json", 1),
         L"..\\repo\\store.json"},
        {"share", buffer(IO_REPARSE_TAG_SYMLINK, L"\\??\\UNC\\server\\share\\s.json", L"", 0),
         L"\\\\server\\share\\s.json"},
        {"volume without a letter", buffer(IO_REPARSE_TAG_SYMLINK, L"\\??\\Volume{1234}\\s.json", L"", 0),
         L"\\\\?\\Volume{1234}\\s.json"},
        {"print name only", buffer(IO_REPARSE_TAG_SYMLINK, L"", L"D:\\s.json", 0), L"D:\\s.json"},
        {"a junction", buffer(IO_REPARSE_TAG_MOUNT_POINT, L"\\??\\C:\\x", L"C:\\x", 0), std::nullopt},
        {"no names", buffer(IO_REPARSE_TAG_SYMLINK, L"", L"", 0), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = symbolic_link_target(c.data.data(), c.data.size());
        ASSERT_EQ(got.has_value(), c.target.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->native(), *c.target) << c.name;
        }
    }
    // Lengths that run past the data are refused, never read.
    auto data = buffer(IO_REPARSE_TAG_SYMLINK, L"..\\s.json", L"..\\s.json", 1);
    EXPECT_FALSE(symbolic_link_target(data.data(), data.size() - 2));
    EXPECT_FALSE(symbolic_link_target(data.data(), 19));
    auto odd = data;
    odd[10] = 3;  // an odd byte length
    EXPECT_FALSE(symbolic_link_target(odd.data(), odd.size()));
}

// A store that is a link stays one: the chain is followed, relative targets from their link's
// folder, and the file at its end is replaced. Needs symbolic links, which Wine 8 cannot make.
TEST(WindowsFiles, LinksAreFollowedToTheFileTheyLeadTo) {
    WinTempDir dir("links");
    const fs::path repo = dir.path / "repo" / "store.json";
    const fs::path middle = dir.path / "dotfiles" / "store.json";
    const fs::path store = dir.path / "korvix" / "korvix-native.json";
    fs::create_directories(repo.parent_path());
    fs::create_directories(middle.parent_path());
    fs::create_directories(store.parent_path());
    write_file(repo, "{}");
    if (!make_symbolic_link(middle, repo) || !make_symbolic_link(store, fs::path("..") / "dotfiles" / "store.json")) {
        GTEST_SKIP() << "no symbolic links here"
                     << (testing::running_under_wine() ? " (Wine " + std::string(testing::wine_version()) + ")" : "");
    }
    EXPECT_TRUE(is_symbolic_link(store));
    EXPECT_FALSE(is_symbolic_link(repo));
    auto target = replace_target(store);
    ASSERT_TRUE(target) << target.error().text();
    EXPECT_TRUE(fs::equivalent(*target, repo));
    ASSERT_TRUE(replace_file(*target, "new"));
    EXPECT_TRUE(is_symbolic_link(store));
    EXPECT_TRUE(is_symbolic_link(middle));
    EXPECT_EQ(read_all(repo), "new");
    EXPECT_EQ(read_all(store), "new");

    // A link that leads nowhere yet: its end, to be made.
    const fs::path dangling = dir.path / "korvix" / "dangling.json";
    ASSERT_TRUE(make_symbolic_link(dangling, dir.path / "repo" / "later.json"));
    target = replace_target(dangling);
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, dir.path / "repo" / "later.json");

    // A loop fails.
    ASSERT_TRUE(make_symbolic_link(dir.path / "l1", L"l2"));
    ASSERT_TRUE(make_symbolic_link(dir.path / "l2", L"l1"));
    target = replace_target(dir.path / "l1");
    ASSERT_FALSE(target);
    EXPECT_NE(target.error().text().find("too many levels of symbolic links"), std::string::npos);
}

TEST(WindowsFiles, OnlyRegularFilesAreRead) {
    WinTempDir dir("read");
    const fs::path file = dir.path / u8"r\u00e9gulier.json";
    write_file(file, "0123456789");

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

    write_file(dir.path / "empty.json", "");
    r = read_regular_file(dir.path / "empty.json", 0);
    EXPECT_EQ(r.status, FileRead::Status::Read) << r.error;
    EXPECT_TRUE(r.bytes.empty());
}

}  // namespace
}  // namespace korvix::platform
