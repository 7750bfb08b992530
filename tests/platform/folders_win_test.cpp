// Known folders, the temporary folder and the program's own file, against the running system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/process_win_text.h"
#include "win_test_util.h"

namespace korvix::platform {
namespace {

namespace fs = std::filesystem;
using testing::WinTempDir;

// The variable as the system's own start-up set it, for comparison with the known folder.
fs::path environment_folder(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? fs::path(value) : fs::path();
}

// The same folder: names compared without regard to case, with or without a closing separator.
bool same_folder(const fs::path& a, const fs::path& b) {
    std::wstring x = (a / "").lexically_normal().wstring(), y = (b / "").lexically_normal().wstring();
    return CompareStringOrdinal(x.c_str(), -1, y.c_str(), -1, TRUE) == CSTR_EQUAL;
}

TEST(KnownFolders, RoamingDataAndProfileAreTheUsersFolders) {
    const auto roaming = roaming_data_folder();
    ASSERT_TRUE(roaming);
    EXPECT_TRUE(roaming->is_absolute()) << roaming->string();
    EXPECT_TRUE(fs::is_directory(*roaming)) << roaming->string();
    ASSERT_FALSE(environment_folder(L"APPDATA").empty());
    EXPECT_TRUE(same_folder(*roaming, environment_folder(L"APPDATA"))) << roaming->string();

    const auto profile = profile_folder();
    ASSERT_TRUE(profile);
    const fs::path home(std::u8string(profile->begin(), profile->end()));
    EXPECT_TRUE(fs::is_directory(home)) << *profile;
    ASSERT_FALSE(environment_folder(L"USERPROFILE").empty());
    EXPECT_TRUE(same_folder(home, environment_folder(L"USERPROFILE"))) << *profile;
    // The roaming folder lives in the profile.
    EXPECT_EQ(fs::relative(*roaming, home).begin()->string(), "AppData") << roaming->string();
}

TEST(KnownFolders, EnteringFolders) {
    WinTempDir dir("enter");
    const fs::path named = dir.path / u8"Ordner \u00e9 \u6587";
    fs::create_directories(named);
    std::ofstream(dir.path / "file.txt") << "x";
    const auto u8 = [](const fs::path& p) {
        const std::u8string s = p.u8string();
        return std::string(s.begin(), s.end());
    };
    EXPECT_TRUE(can_enter_folder(u8(dir.path)));
    EXPECT_TRUE(can_enter_folder(u8(named)));  // the UTF-8 name reaches the system intact
    EXPECT_FALSE(can_enter_folder(u8(dir.path / "missing")));
    EXPECT_FALSE(can_enter_folder(u8(dir.path / "file.txt")));  // a file is no working folder
    EXPECT_FALSE(can_enter_folder(""));
}

TEST(TemporaryFolder, IsTheUsersFolderAndWritable) {
    const auto temp = temp_folder();
    ASSERT_TRUE(temp) << temp.error().text();
    EXPECT_TRUE(fs::is_directory(*temp)) << temp->string();
    ASSERT_FALSE(environment_folder(L"TEMP").empty());
    EXPECT_TRUE(same_folder(*temp, environment_folder(L"TEMP"))) << temp->string();
    const fs::path probe = *temp / ("korvix-probe-" + std::to_string(current_process_id()));
    { std::ofstream(probe) << "x"; }
    EXPECT_TRUE(fs::exists(probe));
    fs::remove(probe);
}

TEST(OwnExecutable, IsThisTestProgram) {
    const auto self = own_executable();
    ASSERT_TRUE(self) << self.error().text();
    EXPECT_TRUE(fs::is_regular_file(*self)) << self->string();
    EXPECT_EQ(self->filename(), "platform_tests.exe");
}

}  // namespace
}  // namespace korvix::platform
