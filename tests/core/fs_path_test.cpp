// Paths from UTF-8 text and back, and the callers that turn the program's text into paths.
#include "util/fs_path.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/detached.h"
#include "state/system_ports.h"
#include "viewmodel/settings_page.h"

namespace korvix {
namespace {

namespace fs = std::filesystem;

// "Jörg ✓ 🙂": a Latin-1 letter, a character outside every ANSI code page and one that needs a
// surrogate pair in UTF-16.
const std::string kName = "J\xC3\xB6rg \xE2\x9C\x93 \xF0\x9F\x99\x82";

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("korvix-paths-" + std::to_string(platform::current_process_id()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // The folder as text, by the standard's own UTF-8 conversion (independent of the code under test).
    std::string text() const {
        const std::u8string u8 = path.u8string();
        return std::string(u8.begin(), u8.end());
    }
};

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

TEST(PathText, ConvertsAtTheSystemsEdge) {
#ifdef _WIN32
    struct Case {
        std::string text;
        std::wstring native;
        std::string back;  // the text the native name gives back
    };
    const Case cases[] = {
        {"C:\\Users\\J\xC3\xB6rg\\x", L"C:\\Users\\J\u00F6rg\\x", "C:\\Users\\J\xC3\xB6rg\\x"},
        {kName, std::wstring(L"J\u00F6rg \u2713 ") + wchar_t(0xD83D) + wchar_t(0xDE42), kName},
        {"", L"", ""},
        // Ill-formed text cannot name a file; it becomes U+FFFD rather than an exception.
        {"a\xFF!", L"a\uFFFD!", "a\xEF\xBF\xBD!"},
        {"a\xE2\x9C", L"a\uFFFD\uFFFD", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(path_from_utf8(c.text).native(), c.native);
        EXPECT_EQ(path_to_utf8(fs::path(c.native)), c.back);
    }
    // Windows names may hold unpaired surrogates; u8string() throws on them.
    EXPECT_EQ(path_to_utf8(fs::path(std::wstring{L'a', wchar_t(0xD800), L'!'})), "a\xEF\xBF\xBD!");
    EXPECT_EQ(path_to_utf8(fs::path(std::wstring{wchar_t(0xDE42), wchar_t(0xD83D)})), "\xEF\xBF\xBD\xEF\xBF\xBD");
#else
    // A POSIX name is bytes: UTF-8 or not, it passes unchanged both ways.
    for (const std::string& text : {kName, std::string("/tmp/caf\xE9/\xFF\xFE"), std::string()}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(path_from_utf8(text).native(), text);
        EXPECT_EQ(path_to_utf8(fs::path(text)), text);
    }
#endif
}

TEST(PathText, NonAsciiFolderOnDiskAndItsCallers) {
    TempDir tmp;
    const std::string folder = tmp.text() + kSep + kName;
    ASSERT_TRUE(fs::create_directory(path_from_utf8(folder)));
    std::ofstream(path_from_utf8(folder + kSep + "store.json")) << "{}";

    // The system sees the name itself, not its bytes read in another code page.
#ifdef _WIN32
    const std::wstring wide = tmp.path.native() + L"\\J\u00F6rg \u2713 " + wchar_t(0xD83D) + wchar_t(0xDE42);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_NE(GetFileAttributesW((wide + L"\\store.json").c_str()), INVALID_FILE_ATTRIBUTES);
#else
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
#endif

    // The name read back from the folder listing is the same UTF-8.
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(tmp.path)) listed.push_back(path_to_utf8(entry.path().filename()));
    EXPECT_EQ(listed, std::vector<std::string>{kName});

    // Callers that take the program's text.
    EXPECT_TRUE(SystemFileProbe().is_directory(folder));
    EXPECT_FALSE(SystemFileProbe().is_directory(folder + kSep + "store.json"));
    EXPECT_EQ(parent_folder(folder + kSep + "store.json"), folder);
    EXPECT_EQ(parent_folder(folder + kSep), tmp.text());
    EXPECT_TRUE(is_absolute_path(folder));
}

#ifndef _WIN32
// A name that is not UTF-8 survives the round trip byte for byte.
TEST(PathText, NonUtf8NameSurvivesOnPosix) {
    TempDir tmp;
    const std::string name = "caf\xE9";
    const std::string folder = tmp.text() + "/" + name;
    ASSERT_TRUE(fs::create_directory(path_from_utf8(folder)));
    EXPECT_TRUE(SystemFileProbe().is_directory(folder));
    EXPECT_EQ(path_to_utf8(fs::directory_iterator(tmp.path)->path()), folder);
}
#endif

}  // namespace
}  // namespace korvix
