#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "platform/detached.h"
#include "state/store_file.h"
#include "state/system_ports.h"
#include "util/fs_path.h"

using namespace korvix;
namespace fs = std::filesystem;

namespace {

class StoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("korvix-store-" + std::to_string(platform::current_process_id()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        dir_ = root_ / "korvix";
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // A store of `size` bytes that begins with "{}", sparse where the file system allows. Not
    // fs::resize_file: MinGW's runtime first asks Windows for the volume's free space, and under
    // Wine that query failed once on a busy machine.
    static void write_large(const fs::path& p, uint64_t size) {
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out << "{}";
        out.seekp(static_cast<std::streamoff>(size - 1));
        out.put('\n');
        ASSERT_TRUE(out.flush()) << p;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path store() const { return dir_ / kStoreFileName; }
    fs::path legacy() const { return dir_ / kLegacyStoreName; }
    fs::path broken() const { return dir_ / kStoreBrokenName; }
    // What saves leave at temporary names in a folder: the old fixed name and the names of their own.
    static std::vector<fs::path> temporaries(const fs::path& folder) {
        std::vector<fs::path> out;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().rfind(kStoreTempName, 0) == 0) out.push_back(it->path());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path root_, dir_;
};

const char* kLegacyText = R"({"settings": {"terminal": {"fontSize": 100}},
  "workspaces": {"workspaces": [{"id": "w1", "name": "Old", "panes": [{"id": "p1"}]}], "activeByWindow": {"main": "w1"}}})";

}  // namespace

TEST_F(StoreFileTest, NothingThereGivesDefaultsAndWritesNothing) {
    const LoadedStore l = load_store_in(dir_);
    EXPECT_EQ(l.outcome, LoadOutcome::Defaults);
    EXPECT_EQ(l.data, StoreData{});
    EXPECT_FALSE(l.data.workspaces.has_value());
    EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(StoreFileTest, OlderEditionIsImportedOnceAndLeftAlone) {
    write(legacy(), kLegacyText);
    LoadedStore l = load_store_in(dir_);
    EXPECT_EQ(l.outcome, LoadOutcome::Imported);
    ASSERT_TRUE(l.data.workspaces.has_value());
    EXPECT_EQ(l.data.workspaces->workspaces[0].name, "Old");
    EXPECT_EQ(l.data.settings.terminal.fontSize, 32.0);  // normalised
    EXPECT_EQ(read(legacy()), kLegacyText);

    l.data.workspaces->workspaces[0].name = "New";
    ASSERT_TRUE(save_store_in(dir_, l.data).ok());
    const LoadedStore again = load_store_in(dir_);
    EXPECT_EQ(again.outcome, LoadOutcome::Loaded);
    EXPECT_EQ(again.data.workspaces->workspaces[0].name, "New");
    EXPECT_EQ(read(legacy()), kLegacyText);

    // Once the store is gone again, the older file is imported again.
    fs::remove(store());
    EXPECT_EQ(load_store_in(dir_).data.workspaces->workspaces[0].name, "Old");
}

TEST_F(StoreFileTest, InvalidOlderEditionGivesDefaultsAndStaysUntouched) {
    for (const std::string& text : {std::string("{"), std::string("{\"x\": \"\xff\"}")}) {
        write(legacy(), text);
        const LoadedStore l = load_store_in(dir_);
        EXPECT_EQ(l.outcome, LoadOutcome::Defaults);
        EXPECT_EQ(l.data, StoreData{});
        EXPECT_EQ(read(legacy()), text);
        EXPECT_FALSE(fs::exists(broken()));
    }
}

TEST_F(StoreFileTest, DamagedStoreIsSetAsideByteForByte) {
    const std::string damaged[] = {
        "",
        "not json",
        "\xEF\xBB\xBF{}",
        std::string("{}\0x", 4),
        R"({"settings": {"terminal": {"fontSize": 13, "fontSize": 13}}})",
        R"({"settings": {"appearance": {"theme": "Dark"}}})",
        R"({"settings": {"terminal": {"scrollback": -0}}})",
        "{\"paneCwds\": {\"p\": \"\xff\"}}",
    };
    write(legacy(), kLegacyText);
    for (const auto& text : damaged) {
        write(store(), text);
        const LoadedStore l = load_store_in(dir_);
        EXPECT_EQ(l.outcome, LoadOutcome::SetAside) << text;
        EXPECT_EQ(l.data, StoreData{}) << "the older edition's file is not consulted";
        EXPECT_FALSE(l.saves_blocked);
        EXPECT_FALSE(fs::exists(store()));
        EXPECT_EQ(read(broken()), text);  // a later one replaces the earlier
    }
    // The next load (at start-up, the second reader) finds no store and imports the older file.
    EXPECT_EQ(load_store_in(dir_).outcome, LoadOutcome::Imported);
}

// One wrongly typed member loses every workspace for this run: the note (the line start-up writes)
// names the store, where it went and why.
TEST_F(StoreFileTest, DamagedStoreNoteNamesBothFilesAndTheReason) {
    const std::string text =
        R"({"workspaces": {"workspaces": [{"id": "w1", "name": "Work", "panes": [{"id": "p1", "color": 5}]}]}})";
    write(store(), text);
    const LoadedStore l = load_store_in(dir_);
    ASSERT_EQ(l.outcome, LoadOutcome::SetAside);
    const std::string start = "could not load " + store().string() + ": ";
    const std::string end = "; starting from the defaults and setting it aside as " + broken().string();
    ASSERT_EQ(l.note.rfind(start, 0), 0u) << l.note;
    ASSERT_TRUE(l.note.ends_with(end)) << l.note;
    const std::string why = l.note.substr(start.size(), l.note.size() - start.size() - end.size());
    EXPECT_NE(why.find("expected a colour name"), std::string::npos) << why;
    EXPECT_EQ(why.find(store().string()), std::string::npos) << "the path once is enough: " << why;
    EXPECT_EQ(l.note.find('\n'), std::string::npos);
    EXPECT_EQ(read(broken()), text);
}

TEST_F(StoreFileTest, SetAsideNoteIsOneLineWhateverTheStoreHolds) {
    // A wrong theme name is quoted in the reason, decoded from its JSON escapes.
    const std::string text = R"({"settings": {"appearance": {"theme": "da\u001b[2J\nrk\u0000\u009b"}}})";
    write(store(), text);
    const LoadedStore l = load_store_in(dir_);
    ASSERT_EQ(l.outcome, LoadOutcome::SetAside);
    // The program writes the note through its standard-error sink.
    ::testing::internal::CaptureStderr();
    StderrSink().line(l.note);
    const std::string line = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(line.find("`da\\u001b[2J\\nrk\\u0000\\u009b`"), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("; starting from the defaults and setting it aside as " + broken().string() + "\n"))
        << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    EXPECT_EQ(read(broken()), text);
}

// Only a regular file is read. A FIFO (which would block the start for good), a link to a device
// (which would read without end) or a folder is not a store: the load ends at once with the
// defaults and one line to show, and leaves the name as it found it.
TEST_F(StoreFileTest, StoreThatIsNotARegularFileIsLeftInPlace) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> still_there;
        std::string end;  // where a link leads
    };
    const std::vector<Case> cases = {
#ifndef _WIN32
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }, ""},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         [](const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)) && fs::read_symlink(p) == "/dev/zero"; },
         "/dev/zero"},
#endif
        {"folder", [](const fs::path& p) { fs::create_directories(p / "inside"); },
         [](const fs::path& p) { return fs::is_directory(p / "inside"); }, ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        write(legacy(), kLegacyText);
        c.make(store());
        const LoadedStore l = load_store_in(dir_);
        EXPECT_EQ(l.outcome, LoadOutcome::Unreadable) << c.name;
        EXPECT_EQ(l.data, StoreData{}) << c.name << ": the older edition's file is not consulted";
        EXPECT_FALSE(l.saves_blocked) << c.name;
        // A link's line says where it leads, as the saves' lines do.
        const std::string leads = c.end.empty() ? "" : "it leads to " + c.end + ": ";
        EXPECT_EQ(l.note, "could not load " + store().string() + ": " + leads +
                              "not a regular file; starting from the defaults and leaving it in place")
            << c.name;
        EXPECT_TRUE(c.still_there(store())) << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(broken()))) << c.name;
    }
#ifndef _WIN32
    // The older edition's file is read by the same rule.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::create_symlink("/dev/zero", legacy());
    const LoadedStore l = load_store_in(dir_);
    EXPECT_EQ(l.outcome, LoadOutcome::Unreadable);
    EXPECT_EQ(l.data, StoreData{});
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(legacy())));
#endif
}

// The load tells a path that is no regular file from a damaged store by the failure's kind, set
// where the read fails and kept through every outer message; the text stays the same.
TEST_F(StoreFileTest, ReadFailuresCarryTheirKind) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        ErrorKind kind;
        std::string text;  // empty: only the kind is checked
    };
    const fs::path p = store();
    const std::vector<Case> cases = {
#ifndef _WIN32
        {"fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, ErrorKind::NotRegular,
         "could not read " + p.string() + ": not a regular file"},
#endif
        {"folder", [](const fs::path& f) { fs::create_directories(f); }, ErrorKind::NotRegular,
         "could not read " + p.string() + ": not a regular file"},
        {"damaged", [](const fs::path& f) { write(f, "{\"settings\": "); }, ErrorKind::Other, ""},
        {"too large",
         [](const fs::path& f) { write_large(f, kStoreSizeLimit + 1); },
         ErrorKind::Other, "could not read " + p.string() + ": larger than 256 MiB"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make(p);
        const auto r = read_store_file(p);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().kind(), c.kind) << c.name;
        if (!c.text.empty()) {
            EXPECT_EQ(r.error().text(), c.text) << c.name;
        }
        const Error outer = r.error().context("one").context("two");
        EXPECT_EQ(outer.kind(), c.kind) << c.name;
        EXPECT_EQ(outer.text(), "two: one: " + r.error().text()) << c.name;
    }
    EXPECT_EQ(Error("plain").kind(), ErrorKind::Other);
}

TEST_F(StoreFileTest, StoreAboveTheSizeLimitIsSetAsideUnread) {
    write_large(store(), kStoreSizeLimit + 1);
    const LoadedStore l = load_store_in(dir_);
    EXPECT_EQ(l.outcome, LoadOutcome::SetAside);
    EXPECT_EQ(l.data, StoreData{});
    EXPECT_FALSE(fs::exists(store()));
    EXPECT_EQ(fs::file_size(broken()), kStoreSizeLimit + 1);
}

TEST_F(StoreFileTest, DamagedStoreThatCannotBeSetAsideBlocksSaving) {
    write(store(), "{");
    fs::create_directories(broken() / "occupied");  // a non-empty folder cannot be replaced by a rename
    const LoadedStore l = load_store_in(dir_);
    EXPECT_EQ(l.outcome, LoadOutcome::SetAside);
    EXPECT_TRUE(l.saves_blocked) << "neither moved nor copied: saving would destroy it";
    EXPECT_EQ(read(store()), "{");
    EXPECT_EQ(l.note.rfind("could not load " + store().string() + ": ", 0), 0u) << l.note;
    EXPECT_TRUE(l.note.ends_with("; starting from the defaults; it could not be set aside as " + broken().string() +
                                 ", so nothing is saved"))
        << l.note;
    auto r = save_store(StoreData{}, l.saves_blocked);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "the damaged store could not be set aside");
}

TEST_F(StoreFileTest, SaveCreatesTheFolderAndLeavesNoTemporaryFile) {
    StoreData d;
    d.paneCwds["p1"] = "/tmp";
    ASSERT_TRUE(save_store_in(dir_ / "deeper", d).ok());
    EXPECT_EQ(read(dir_ / "deeper" / kStoreFileName), d.serialize());
    EXPECT_TRUE(temporaries(dir_ / "deeper").empty());
    EXPECT_EQ(load_store_in(dir_ / "deeper").data, d);
}

TEST_F(StoreFileTest, SaveFailuresLeaveTheStoreAndSayWhy) {
    // A regular file where the folder goes.
    write(root_ / "file", "x");
    auto r = save_store_in(root_ / "file" / "korvix", StoreData{});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().text().find("could not create the folder"), std::string::npos);

    // A folder at the store's name: the rename fails and the new text stays in the temporary file.
    fs::create_directories(store() / "x");
    StoreData d;
    d.paneCwds["p1"] = "/srv";
    r = save_store_in(dir_, d);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().text().find("could not rename " + (dir_ / kStoreTempName).string() + "."), std::string::npos)
        << r.error().text();
    EXPECT_NE(r.error().text().find(" to " + store().string() + ": "), std::string::npos) << r.error().text();
    auto left = temporaries(dir_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(read(left[0]), d.serialize());
    EXPECT_TRUE(fs::is_directory(store() / "x"));

    // Failing again and again, saves leave one such file, not one each.
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(save_store_in(dir_, StoreData{}).ok());
    left = temporaries(dir_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(read(left[0]), StoreData{}.serialize());
}

// Every save writes a file of its own, under a name nobody can have prepared: whatever sits at the
// temporary names (the fixed one earlier editions used, or one of the new pattern) blocks nothing,
// and what can be removed of it is removed.
TEST_F(StoreFileTest, NothingAtATemporaryNameBlocksASave) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& tmp)> plant;
        bool stays;  // can a save remove it?
    };
    const std::vector<Case> cases = {
        {"empty folder", [](const fs::path& tmp) { fs::create_directories(tmp); }, true},
        {"folder with a file", [](const fs::path& tmp) { write(tmp / "inside", "x"); }, true},
        {"read-only file",
         [](const fs::path& tmp) {
             write(tmp, "half a store");
             fs::permissions(tmp, fs::perms::owner_read);
         },
#ifdef _WIN32
         true},  // Windows does not delete a read-only file
#else
         false},  // POSIX removes a name by the folder's rights, not the file's
#endif
    };
    const std::string plain = kStoreTempName;
    for (const Case& c : cases) {
        for (const std::string& tmp_name : {plain, plain + ".0123456789abcdef"}) {
            const std::string name = std::string(c.name) + " at " + tmp_name;
            fs::remove_all(dir_);
            write(store(), "{}");
            c.plant(dir_ / tmp_name);
            for (int i = 0; i < 3; ++i) {
                StoreData d;
                d.paneCwds["p"] = std::to_string(i);
                const Result<void> r = save_store_in(dir_, d);
                ASSERT_TRUE(r.ok()) << name << ": " << r.error().text();
                EXPECT_EQ(read(store()), d.serialize()) << name;
            }
            const auto left = temporaries(dir_);
            if (c.stays) {
                ASSERT_EQ(left.size(), 1u) << name;
                EXPECT_EQ(left[0].filename(), tmp_name) << name;
            } else {
                EXPECT_TRUE(left.empty()) << name;
            }
            std::error_code ec;
            fs::permissions(dir_ / tmp_name, fs::perms::owner_all, ec);
        }
    }
}

// Paths in notes and errors are UTF-8 text on every system (Windows would narrow them through
// the ANSI code page otherwise, and fail on a name outside it).
TEST_F(StoreFileTest, NotesAndErrorsNameFoldersInUtf8) {
    const std::string name = "k\xc3\xb8rvix \xe6\x96\x87";
    const fs::path dir = root_ / path_from_utf8(name);
    write(dir / kStoreFileName, "{");
    const LoadedStore l = load_store_in(dir);
    ASSERT_EQ(l.outcome, LoadOutcome::SetAside);
    EXPECT_NE(l.note.find(name + ((fs::path::preferred_separator == '/') ? "/" : "\\") + kStoreFileName + ": "),
              std::string::npos)
        << l.note;
    EXPECT_TRUE(l.note.ends_with(name + ((fs::path::preferred_separator == '/') ? "/" : "\\") + kStoreBrokenName))
        << l.note;

    write(dir / "file", "x");
    auto r = save_store_in(dir / "file" / "korvix", StoreData{});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().text().find(name), std::string::npos) << r.error().text();
}

#ifdef _WIN32
// NTFS allows a name that is no valid UTF-16 (a lone surrogate): loading and saving there still
// give their texts, never an exception.
TEST_F(StoreFileTest, FolderNameThatIsNoValidUtf16) {
    const std::wstring name{L'a', wchar_t(0xD800), L'b'};
    const LoadedStore l = load_store_in(root_ / name);
    EXPECT_EQ(l.outcome, LoadOutcome::Defaults);
    EXPECT_TRUE(
        l.note.ends_with("a\xef\xbf\xbd"
                         "b"))
        << l.note;
    write(root_ / "file", "x");
    auto r = save_store_in(root_ / "file" / name, StoreData{});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().text().find("file\\a\xef\xbf\xbd"
                                    "b: "),
              std::string::npos)
        << r.error().text();
}
#endif

#ifndef _WIN32
// A dotfiles folder that links the store into a repository: saving writes through the links, so
// every link stays and the file at the end of the chain holds the new text.
TEST_F(StoreFileTest, SaveThroughALinkKeepsTheLink) {
    const fs::path repo = root_ / "repo" / "korvix-native.json";
    const fs::path dotfiles = root_ / "dotfiles" / "store.json";
    write(repo, "{}");
    fs::create_directories(dotfiles.parent_path());
    fs::create_symlink(repo, dotfiles);  // absolute
    fs::create_directories(dir_);
    fs::create_symlink(fs::path("..") / "dotfiles" / "store.json", store());  // relative to its folder

    StoreData d;
    d.paneCwds["p1"] = "/srv";
    ASSERT_TRUE(save_store_in(dir_, d).ok());
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(store())));
    EXPECT_EQ(fs::read_symlink(store()), fs::path("..") / "dotfiles" / "store.json");
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(dotfiles)));
    EXPECT_EQ(fs::read_symlink(dotfiles), repo);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(repo)));
    EXPECT_EQ(read(repo), d.serialize());
    // The temporary file was beside the target, and is gone: each folder holds its one name.
    for (const fs::path& p : {store(), repo, dotfiles}) {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(p.parent_path())) names.push_back(e.path());
        EXPECT_EQ(names, std::vector<fs::path>{p});
    }
    EXPECT_EQ(load_store_in(dir_).data, d);

    // A second save goes the same way.
    d.paneCwds["p2"] = "/opt";
    ASSERT_TRUE(save_store_in(dir_, d).ok());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(store())));
    EXPECT_EQ(read(repo), d.serialize());
}

// A link whose file is not there yet (a fresh clone without it): the file is made where it points.
TEST_F(StoreFileTest, SaveThroughALinkThatLeadsNowhereMakesItsFile) {
    const fs::path target = root_ / "repo" / "not-yet" / "korvix-native.json";
    fs::create_directories(dir_);
    fs::create_symlink(target, store());
    ASSERT_TRUE(save_store_in(dir_, StoreData{}).ok());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(store())));
    EXPECT_EQ(read(target), StoreData{}.serialize());
    EXPECT_TRUE(temporaries(target.parent_path()).empty());
}

// A store name that is not a regular file, or a link that leads to something else (a link to
// /dev/null keeps a program from saving), stays exactly as it is: the load leaves it in place and
// every save fails with its reason, writing nothing anywhere.
TEST_F(StoreFileTest, SavesLeaveANameThatIsNotARegularFileAsItIs) {
    const fs::path fifo = root_ / "fifo";
    const fs::path folder = root_ / "folder";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string end;  // where the links end; empty: no link
        std::function<bool()> still_there;
    };
    auto link_to = [&](const fs::path& target) {
        return [&, target] { return fs::is_symlink(fs::symlink_status(store())) && fs::read_symlink(store()) == target; };
    };
    const std::vector<Case> cases = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(store().c_str(), 0600), 0); }, "",
         [&] { return fs::is_fifo(fs::symlink_status(store())); }},
        {"link to /dev/null", [&] { fs::create_symlink("/dev/null", store()); }, "/dev/null", link_to("/dev/null")},
        {"link to a fifo", [&] { fs::create_symlink(fifo, store()); }, fifo.string(), link_to(fifo)},
        {"link to a folder", [&] { fs::create_directory_symlink(folder, store()); }, folder.string(), link_to(folder)},
        {"chain ending at /dev/null",
         [&] {
             fs::create_symlink("/dev/null", dir_ / "middle");
             fs::create_symlink("middle", store());
         },
         "/dev/null", link_to("middle")},
    };
    for (const Case& c : cases) {
        fs::remove_all(root_);
        fs::create_directories(dir_);
        fs::create_directories(folder);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        c.make();
        const LoadedStore l = load_store_in(dir_);
        EXPECT_EQ(l.outcome, LoadOutcome::Unreadable) << c.name;
        // A link's line says where it leads, as the saves' lines do.
        const std::string leads = c.end.empty() ? "" : "it leads to " + c.end + ": ";
        EXPECT_EQ(l.note, "could not load " + store().string() + ": " + leads +
                              "not a regular file; starting from the defaults and leaving it in place")
            << c.name;
        for (int i = 0; i < 2; ++i) {
            StoreData d;
            d.paneCwds["p"] = std::to_string(i);
            ASSERT_FALSE(l.saves_blocked) << c.name;
            const Result<void> r = save_store_in(dir_, d);
            ASSERT_FALSE(r.ok()) << c.name;
            const std::string end = c.end.empty() ? "" : " leads to " + c.end;
            EXPECT_EQ(r.error().text(), store().string() + end + ": not a regular file") << c.name;
            EXPECT_EQ(r.error().kind(), ErrorKind::NotRegular) << c.name;
        }
        EXPECT_TRUE(c.still_there()) << c.name;
        EXPECT_TRUE(temporaries(dir_).empty()) << c.name;
        EXPECT_TRUE(fs::is_empty(folder)) << c.name;
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo))) << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(broken()))) << c.name;
    }
}

// The temporary file sits beside the store's target, in a folder others may write to. Whatever is
// found at a temporary name is taken away, never opened: a FIFO would block the save (and the
// quit) for good, a link would have the save overwrite or create the file it leads to.
TEST_F(StoreFileTest, SaveRemovesWhateverSitsAtTheTemporaryName) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& tmp)> plant;
    };
    const fs::path victim = root_ / "victim";
    const fs::path nowhere = root_ / "made-through-a-link";
    const std::vector<Case> cases = {
        {"stale file",
         [](const fs::path& tmp) {
             write(tmp, "half a store");
             fs::permissions(tmp, fs::perms::owner_read);
         }},
        {"fifo", [](const fs::path& tmp) { ASSERT_EQ(::mkfifo(tmp.c_str(), 0600), 0); }},
        {"link to a file", [&](const fs::path& tmp) { fs::create_symlink(victim, tmp); }},
        {"link to nothing yet", [&](const fs::path& tmp) { fs::create_symlink(nowhere, tmp); }},
        {"link to a folder", [&](const fs::path& tmp) { fs::create_directory_symlink(root_, tmp); }},
    };
    StoreData d;
    d.paneCwds["p1"] = "/srv";
    const std::string plain = kStoreTempName;
    for (const auto& [linked, tmp_name] :
         {std::pair{false, plain}, std::pair{true, plain}, std::pair{false, plain + ".00000000deadbeef"},
          std::pair{true, plain + ".00000000deadbeef"}}) {
        for (const Case& c : cases) {
            const std::string name =
                std::string(c.name) + " at " + tmp_name + (linked ? ", store linked into a shared folder" : "");
            fs::remove_all(dir_);
            fs::remove_all(root_ / "shared");
            write(victim, "someone else's file");
            fs::create_directories(dir_);
            fs::path target = store();
            if (linked) {
                target = root_ / "shared" / kStoreFileName;
                write(target, "{}");
                fs::create_symlink(target, store());
            }
            const fs::path tmp = target.parent_path() / tmp_name;
            c.plant(tmp);

            auto saved = std::async(std::launch::async, [&] { return save_store_in(dir_, d); });
            if (saved.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                // Let a writer stuck in open() go, so that the failure is reported, not a hang;
                // the reading end stays open until it is done, so its writes raise no SIGPIPE.
                const int reader = ::open(tmp.c_str(), O_RDONLY | O_NONBLOCK);
                ADD_FAILURE() << name << ": the save blocked";
                saved.wait();
                ::close(reader);
                continue;
            }
            const Result<void> r = saved.get();
            ASSERT_TRUE(r.ok()) << name << ": " << r.error().text();
            EXPECT_EQ(read(target), d.serialize()) << name;
            EXPECT_EQ(fs::is_symlink(fs::symlink_status(store())), linked) << name;
            EXPECT_FALSE(fs::exists(fs::symlink_status(tmp))) << name;
            EXPECT_TRUE(temporaries(target.parent_path()).empty()) << name;
            EXPECT_EQ(read(victim), "someone else's file") << name;
            EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << name;
            struct stat st {};
            ASSERT_EQ(::lstat(target.c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_mode & 0077, 0u) << name << ": the store is the user's alone";
        }
    }
}

// Links in a loop lead nowhere: the load says so at start-up, as for any store it cannot read,
// and the save fails; neither changes anything.
TEST_F(StoreFileTest, ALoopOfLinksIsReportedAtLoadAndFailsTheSave) {
    write(legacy(), kLegacyText);
    fs::create_symlink("other", store());
    fs::create_symlink(kStoreFileName, dir_ / "other");
    const LoadedStore l = load_store_in(dir_);
    EXPECT_EQ(l.outcome, LoadOutcome::Unreadable);
    EXPECT_EQ(l.data, StoreData{}) << "the older edition's file is not consulted";
    EXPECT_FALSE(l.saves_blocked);
    EXPECT_EQ(l.note, "could not load " + store().string() +
                          ": too many levels of symbolic links; starting from the defaults and leaving it in place");

    auto r = save_store_in(dir_, StoreData{});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "could not follow " + store().string() + ": too many levels of symbolic links");
    EXPECT_EQ(fs::read_symlink(store()), "other");
    EXPECT_EQ(fs::read_symlink(dir_ / "other"), kStoreFileName);
    EXPECT_TRUE(temporaries(dir_).empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(broken())));
}

// Someone who may write to the store's folder keeps swapping links in at every temporary name
// that appears, between its write and its rename. A save never moves such a link over the store
// (where the next save would follow it and write into the file it leads to): each save either
// puts the file it wrote in place, or fails and says so.
TEST_F(StoreFileTest, LinksSwappedInAtTemporaryNamesNeverTakeTheStoresPlace) {
    const fs::path victim = root_ / "victim";
    write(victim, "someone else's file");
    write(store(), "{}");
    // Stopped however the test ends, a failed assertion included.
    struct Swapper {
        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::thread thread;
        void finish() {
            stop = true;
            if (thread.joinable()) thread.join();
        }
        ~Swapper() { finish(); }
    } swapper;
    std::atomic<int>& swaps = swapper.swaps;
    swapper.thread = std::thread([&] {
        const fs::path spare = dir_ / "spare-link";
        while (!swapper.stop) {
            std::error_code ec;
            for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
                const fs::path p = it->path();
                struct stat st {};
                if (p.filename().string().rfind(kStoreTempName, 0) != 0 || ::lstat(p.c_str(), &st) != 0 ||
                    !S_ISREG(st.st_mode))
                    continue;
                ::unlink(spare.c_str());
                if (::symlink(victim.c_str(), spare.c_str()) == 0 && ::rename(spare.c_str(), p.c_str()) == 0) ++swaps;
            }
        }
    });
    int saved = 0, failed = 0;
    // Usually a second; a loaded machine may take longer to lose the race often enough.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; (i < 40 || swaps < 10) && std::chrono::steady_clock::now() < give_up; ++i) {
        StoreData d;
        d.paneCwds["p"] = std::to_string(i);
        const Result<void> r = save_store_in(dir_, d);
        ASSERT_FALSE(fs::is_symlink(fs::symlink_status(store()))) << "save " << i << " left a link as the store";
        ASSERT_EQ(read(victim), "someone else's file") << "save " << i << " wrote through a link";
        if (r.ok()) {
            ++saved;
            ASSERT_EQ(read(store()), d.serialize()) << "save " << i;
        } else {
            ++failed;
            EXPECT_NE(r.error().text().find("temporary file was taken away or replaced"), std::string::npos)
                << r.error().text();
        }
    }
    swapper.finish();
    std::printf("%d saves, %d failed, %d links swapped in\n", saved + failed, failed, swaps.load());
    EXPECT_GT(swaps.load(), 0) << "the race was never run";
    EXPECT_GT(saved, 0);
    // Once nobody interferes, the next save puts the store right.
    ASSERT_TRUE(save_store_in(dir_, StoreData{}).ok());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(store())));
    EXPECT_EQ(read(store()), StoreData{}.serialize());
    EXPECT_EQ(read(victim), "someone else's file");
}

// A store that is a link (or another hard link) may lead to the very file at the set-aside name.
// Setting it aside must keep the damaged bytes there, never put the link in their place; a link
// that leads elsewhere is moved aside as a link and the file it leads to stays as it was.
TEST_F(StoreFileTest, SettingAsideALinkedStoreKeepsTheDamagedBytes) {
    const std::string text = "{\"damaged\": ";
    const fs::path repo = root_ / "repo" / "store.json";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"link to the set-aside name",
         [&] {
             write(broken(), text);
             fs::create_symlink(kStoreBrokenName, store());
         },
         [&] { EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(broken()))); }},
        {"link to a link to the set-aside name",
         [&] {
             write(broken(), text);
             fs::create_symlink(broken(), dir_ / "middle");
             fs::create_symlink("middle", store());
         },
         [&] {
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(broken())));
             EXPECT_EQ(fs::read_symlink(dir_ / "middle"), broken());
         }},
        {"hard link of the set-aside file",
         [&] {
             write(broken(), text);
             fs::create_hard_link(broken(), store());
         },
         [&] { EXPECT_EQ(fs::hard_link_count(broken()), 1u); }},
        {"set-aside name is a link to the store",
         [&] {
             write(store(), text);
             fs::create_symlink(kStoreFileName, broken());
         },
         [&] { EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(broken()))); }},
        {"link elsewhere, an older one set aside",
         [&] {
             write(broken(), "older");
             write(repo, text);
             fs::create_symlink(repo, store());
         },
         [&] {
             EXPECT_EQ(fs::read_symlink(broken()), repo);
             EXPECT_EQ(read(repo), text);
         }},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        fs::remove_all(repo.parent_path());
        fs::create_directories(dir_);
        c.make();
        const LoadedStore l = load_store_in(dir_);
        EXPECT_EQ(l.outcome, LoadOutcome::SetAside) << c.name;
        EXPECT_FALSE(l.saves_blocked) << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(store()))) << c.name;
        EXPECT_EQ(read(broken()), text) << c.name;
        c.check();
        // The next save makes a fresh store and leaves the set-aside bytes alone.
        ASSERT_TRUE(save_store_in(dir_, StoreData{}).ok()) << c.name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(store()))) << c.name;
        EXPECT_EQ(read(broken()), text) << c.name;
    }
}

// The POSIX rule; on Windows the folder is the roaming known folder's (tests/platform).
TEST_F(StoreFileTest, DataFolderFollowsTheEnvironment) {
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    const char* old_home = std::getenv("HOME");
    const std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";

    ::setenv("XDG_CONFIG_HOME", "/x/conf", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(data_dir(), fs::path("/x/conf/korvix"));
    ::setenv("XDG_CONFIG_HOME", "relative/conf", 1);  // ignored: not absolute
    EXPECT_EQ(data_dir(), fs::path("/home/u/.config/korvix"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(data_dir(), fs::path("/home/u/.config/korvix"));
    ::setenv("HOME", "", 1);
    EXPECT_EQ(data_dir(), fs::path("./korvix"));

    if (old_xdg) ::setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
    if (old_home)
        ::setenv("HOME", saved_home.c_str(), 1);
    else
        ::unsetenv("HOME");
}
#endif
