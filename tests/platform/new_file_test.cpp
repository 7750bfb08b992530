// New private folders and files: never an existing one, never through a link.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/new_file.h"

namespace korvix::platform {
namespace {

namespace fs = std::filesystem;

TEST(NewPrivateFiles, RefuseWhatSomeoneElseMadeFirst) {
    std::string pattern = (fs::temp_directory_path() / "korvix-newfile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;

    const fs::path folder = dir / "parents" / "made" / "own";
    ASSERT_TRUE(create_new_private_folder(folder));
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(create_new_private_folder(folder));  // it exists now

    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "linked");
    auto linked = create_new_private_folder(dir / "linked");
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().text(), "File exists");

    const fs::path file = folder / "update.exe";
    auto made = create_new_file(file);
    ASSERT_TRUE(made) << made.error().text();
    ASSERT_TRUE((*made)->write(std::string(200000, 'x')));
    ASSERT_TRUE((*made)->close());
    EXPECT_EQ(fs::file_size(file), 200000u);
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(create_new_file(file));

    // A link planted where the file goes is neither followed nor replaced.
    const fs::path target = dir / "target";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, folder / "planted.exe");
    EXPECT_FALSE(create_new_file(folder / "planted.exe"));
    fs::create_symlink(dir / "absent", folder / "dangling.exe");
    EXPECT_FALSE(create_new_file(folder / "dangling.exe"));
    EXPECT_FALSE(fs::exists(dir / "absent"));
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace korvix::platform
