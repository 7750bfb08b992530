// The updater's pure rules: version comparison, the feed's records, file choice, addresses,
// file names and digests.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "updater/address.h"
#include "updater/digest.h"
#include "updater/feed.h"
#include "updater/install.h"
#include "updater/version.h"

namespace korvix::updater {
namespace {

// SHA-512 digests of "" and "abc" as the download's check writes them.
const std::string kDigestA = "z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+SfaPg==";
const std::string kDigestB = "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==";

TEST(UpdaterVersion, ComparesAgainstTheRunningVersion) {
    ASSERT_EQ(kRunningVersion, "0.2.3");
    struct Case {
        const char* feed;
        std::vector<uint64_t> parts;
        bool newer;
    };
    const Case cases[] = {
        {"0.2.3", {0, 2, 3}, false},
        {"0.2.3-beta.1", {0, 2, 3}, false},
        {"0.2.03", {0, 2, 3}, false},
        {"0.2", {0, 2}, false},
        {"0.2.4-rc.1", {0, 2, 4}, true},
        {"0.3", {0, 3}, true},
        {"0.2.3.1", {0, 2, 3, 1}, true},
        {"0.3b.0", {0, 0, 0}, false},
        {"1.x", {1, 0}, true},
        {"", {0}, false},
        {"0.2.99999999999999999999", {0, 2, 0}, false},
        {"0.2.+4", {0, 2, 4}, true},
        {"0.2.18446744073709551615", {0, 2, 18446744073709551615ull}, true},
        {"0.2. 4", {0, 2, 0}, false},
        {"0.2.3.", {0, 2, 3, 0}, false},
        {"-1.0", {0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(version_parts(c.feed), c.parts) << c.feed;
        EXPECT_EQ(is_newer_version(c.feed), c.newer) << c.feed;
    }
    EXPECT_FALSE(is_newer_version("1.0", "1.0.0"));
    EXPECT_TRUE(is_newer_version("10.0", "9.99"));
}

TEST(UpdaterFeed, ReadsObjectsAndArraysByTheStoreRules) {
    const std::string text = R"( {"files": [{"sha512": ")" + kDigestA +
                             R"(", "url": "a.exe", "extra": {"x": [1, null]}}, ["b.exe", ")" + kDigestB +
                             R"(", "x64"]], "version": "1.0.0", "future": null} )";
    auto feed = parse_feed(text);
    ASSERT_TRUE(feed) << feed.error().text();
    EXPECT_EQ(feed->version, "1.0.0");
    EXPECT_EQ(feed->notes, "");
    EXPECT_EQ(feed->files, (std::vector<FeedFile>{{"a.exe", kDigestA, ""}, {"b.exe", kDigestB, "x64"}}));

    auto array = parse_feed(R"(["0.9", "fixes", [["c.exe", ")" + kDigestA + R"("]]])");
    ASSERT_TRUE(array) << array.error().text();
    EXPECT_EQ(array->notes, "fixes");
    EXPECT_EQ(array->files, (std::vector<FeedFile>{{"c.exe", kDigestA, ""}}));

    struct Bad {
        const char* text;
        const char* says;
    };
    const Bad bad[] = {
        {R"({"version": "1", "files": []} x)", "line 1"},
        {R"({"version": "1"})", "missing field `files` in struct Feed"},
        {R"({"files": []})", "missing field `version` in struct Feed"},
        {R"({"version": "1", "version": "2", "files": []})", "duplicate field `version` in struct Feed"},
        {R"({"version": null, "files": []})", "invalid type: null, expected a string"},
        {R"({"version": "1", "notes": null, "files": []})", "invalid type: null, expected a string"},
        {R"({"version": "1", "files": null})", "invalid type: null"},
        {R"({"version": "1", "files": [{"url": "a"}]})", "missing field `sha512` in struct FeedFile"},
        {R"({"version": "1", "files": [{"url": "a", "sha512": "b", "url": "c"}]})",
         "duplicate field `url` in struct FeedFile"},
        {R"({"version": "1", "files": [["a"]]})", "expected struct FeedFile with 3 elements"},
        {R"({"version": "1", "files": [["a", "b", "c", "d"]]})", "expected struct FeedFile with 3 elements"},
        {R"(["1", "n"])", "expected struct Feed with 3 elements"},
        {R"("1.0")", "invalid type: a string, expected struct Feed"},
        {"", "line 1"},
    };
    for (const Bad& b : bad) {
        auto r = parse_feed(b.text);
        ASSERT_FALSE(r) << b.text;
        EXPECT_NE(r.error().text().find(b.says), std::string::npos) << b.text << " -> " << r.error().text();
    }
}

// The download is checked against the feed's digest as exact text, so the feed must give it in the
// one form that check writes: 64 bytes in standard base64 with "=" padding, nothing looser.
TEST(UpdaterFeed, RefusesADigestTheDownloadCouldNeverMatch) {
    std::string hex;
    for (int i = 0; i < 64; ++i) hex += "cf";
    std::string url_safe = kDigestA;
    for (char& c : url_safe) c = c == '+' ? '-' : c == '/' ? '_' : c;
    const std::string body = kDigestA.substr(0, 86);
    struct Case {
        const char* name;
        std::string sha512;
        bool valid;
    };
    const Case cases[] = {
        {"the digest of an empty file", kDigestA, true},
        {"the digest of abc", kDigestB, true},
        {"all zero bytes", std::string(85, 'A') + "A==", true},
        {"empty", "", false},
        {"unpadded", body, false},
        {"one padding character", body + "=", false},
        {"three padding characters", kDigestA.substr(0, 85) + "===", false},
        {"padding inside", kDigestA.substr(0, 40) + "=" + kDigestA.substr(41), false},
        {"no padding, 66 bytes", body + "AA", false},
        {"hexadecimal", hex, false},
        {"the URL-safe alphabet", url_safe, false},
        {"a line end after it", kDigestA + "\n", false},
        {"a space before it", " " + kDigestA.substr(1), false},
        {"bits past the last byte", body.substr(0, 85) + "h==", false},
        {"a SHA-256 digest", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=", false},
        {"a NUL inside", body.substr(0, 40) + std::string(1, '\0') + body.substr(41) + "==", false},
    };
    for (const Case& c : cases) {
        std::string escaped;
        for (char ch : c.sha512)
            escaped += ch == '\n' ? std::string("\\n") : ch == '\0' ? std::string("\\u0000") : std::string(1, ch);
        for (const std::string& text :
             {R"({"version": "1", "files": [{"url": "a.exe", "sha512": ")" + escaped + R"("}]})",
              R"(["1", "", [["a.exe", ")" + escaped + R"(", "x64"]]])"}) {
            auto feed = parse_feed(text);
            EXPECT_EQ(feed.ok(), c.valid) << c.name << ": " << text;
            if (!c.valid && !feed) {
                EXPECT_NE(feed.error().text().find("`sha512`"), std::string::npos) << feed.error().text();
            }
        }
    }
    // Refused whatever the version, as a feed without files is: the feed itself is broken.
    auto older = evaluate_feed(R"({"version": "0.1.0", "files": [{"url": "a.exe", "sha512": ""}]})", "https://h/p");
    ASSERT_FALSE(older);
    EXPECT_EQ(older.error().message(), "the update feed is not readable");
}

TEST(UpdaterFeed, ChoosesThePreferredFamilyElseTheFirst) {
    const std::vector<FeedFile> three{{"x86.exe", "", "x86"}, {"arm.exe", "", "arm64"}, {"x64.exe", "", "x64"}};
    EXPECT_EQ(choose_feed_file(three), &three[2]);
    const std::vector<FeedFile> upper{{"X64.exe", "", "X64"}, {"x86.exe", "", "x86"}};
    EXPECT_EQ(choose_feed_file(upper), &upper[0]);
    const std::vector<FeedFile> twice{{"a", "", "x64"}, {"b", "", "x64"}};
    EXPECT_EQ(choose_feed_file(twice), &twice[0]);
    EXPECT_EQ(choose_feed_file({}), nullptr);
}

TEST(UpdaterFeed, RequestAndFileAddresses) {
    EXPECT_EQ(feed_request_url("https://h/p", 1700000000), "https://h/p/latest-win.json?t=1700000000");
    EXPECT_EQ(feed_request_url("https://h/p///", 5), "https://h/p/latest-win.json?t=5");
    EXPECT_EQ(feed_request_url("", 0), "/latest-win.json?t=0");

    struct Case {
        const char* base;
        const char* url;
        const char* resolved;
    };
    const Case cases[] = {
        {"https://h/p", "https://cdn/x.exe", "https://cdn/x.exe"},
        {"https://h/p", "http://cdn/x.exe", "http://cdn/x.exe"},
        {"https://h/p", "httpfoo", "httpfoo"},
        {"https://h/p", "HTTPS://cdn/x.exe", "https://h/p/HTTPS://cdn/x.exe"},
        {"https://h/p/", "setup.exe", "https://h/p/setup.exe"},
        {"https://h/p//", "setup.exe", "https://h/p/setup.exe"},
        {"https://h/p", "/setup.exe", "https://h/p//setup.exe"},
        {"https://h/p", "htt", "https://h/p/htt"},
        {"", "setup.exe", "/setup.exe"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_file_url(c.base, c.url), c.resolved) << c.base << " + " << c.url;
}

TEST(UpdaterFeed, WhatABodyMeans) {
    auto older = evaluate_feed(R"({"version": "0.2.3", "files": []})", "https://h/p");
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->has_value());

    auto empty = evaluate_feed(R"({"version": "0.3.0", "files": []})", "https://h/p");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text(), "the update feed has no file for this computer");

    auto unreadable = evaluate_feed(R"({"version": "9.0.0"})", "https://h/p");
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().message(), "the update feed is not readable");
    EXPECT_EQ(unreadable.error().causes().size(), 1u);

    auto found =
        evaluate_feed(R"({"version": "0.3.0-beta", "notes": "n", "files": [{"url": "a/setup.exe", "sha512": ")" +
                          kDigestB + R"(", "arch": "x64"}]})",
                      "https://h/p/");
    ASSERT_TRUE(found);
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ(**found, (UpdateInfo{"0.3.0-beta", "n", "https://h/p/a/setup.exe", kDigestB}));
}

TEST(UpdaterFeed, DownloadFileExtension) {
    struct Case {
        const char* url;
        const char* ext;
    };
    const Case cases[] = {
        {"https://h/setup-1.2.0.exe", "exe"},
        {"https://h/setup.EXE?sig=a.b", "EXE"},
        {"https://h/setup.exe#frag.x", "exe"},
        {"https://h/download", "bin"},
        {"https://h/dir/", "bin"},
        {"https://h/pkg.tar.gz", "gz"},
        {"https://h/setup.abcdefghijklm", "bin"},
        {"https://h/setup.abcdefghijkl", "abcdefghijkl"},
        {"https://h/setup.ex-e", "bin"},
        {"https://h/setup.ex_e", "bin"},
        {"https://h/setup.", "bin"},
        {"https://h.example/setup", "bin"},
        {"setup.msi", "msi"},
        {"https://h/setup.\xc3\xa9xe", "bin"},
    };
    for (const Case& c : cases) EXPECT_EQ(download_extension(c.url), c.ext) << c.url;
    EXPECT_EQ(download_folder_name(4242, 1700000000123456789), "korvix-update-4242-1700000000123456789");
}

TEST(UpdaterAddress, FeedOnlyOverHttpsOrToThisComputer) {
    struct Case {
        const char* url;
        bool feed;
        bool download;
    };
    const Case cases[] = {
        {"https://updates.example/p/latest-win.json?t=1", true, true},
        {"HTTPS://updates.example/p", true, true},
        {"http://updates.example/p", false, true},
        {"http://127.0.0.1:8080/u", true, true},
        {"http://127.45.6.7/u", true, true},
        {"http://128.0.0.1/u", false, true},
        {"http://[::1]:9/u", true, true},
        {"http://[0:0:0:0:0:0:0:1]/u", true, true},
        {"http://[::2]/u", false, true},
        {"http://localhost:9/u", true, true},
        {"http://LocalHost/u", true, true},
        {"http://localhost.evil.example/u", false, true},
        {"http://127.0.0.1.evil.example/u", false, true},
        {"http://[::ffff:127.0.0.1]/u", false, true},
        {"file:///etc/passwd", false, false},
        {"ftp://127.0.0.1/x", false, false},
        {"gopher://127.0.0.1/x", false, false},
        {"/latest-win.json?t=1", false, false},
        {"", false, false},
        {"127.0.0.1/u", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_address(c.url, AddressRule::Feed).ok(), c.feed) << c.url;
        EXPECT_EQ(check_address(c.url, AddressRule::Download).ok(), c.download) << c.url;
    }
    // Numeric forms that the transfer reads as a loopback address count as one.
    EXPECT_TRUE(check_address("http://2130706433/u", AddressRule::Feed).ok());
    EXPECT_TRUE(check_address("http://127.1/u", AddressRule::Feed).ok());
}

TEST(UpdaterDigest, Sha512InPaddedBase64) {
    Sha512 empty;
    EXPECT_EQ(empty.finish_base64(),
              "z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+SfaPg==");
    Sha512 chunks;
    chunks.update("a");
    chunks.update("");
    chunks.update("bc");
    const std::string abc = chunks.finish_base64();
    EXPECT_EQ(abc, "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==");
    EXPECT_EQ(abc.size(), 88u);
}

#ifndef _WIN32
// Links, mkdtemp and a case-sensitive file system: the POSIX form of the rule.
TEST(UpdaterInstalledCopy, NeedsARegularUninstallerBesideTheProgram) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "korvix-installed-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    fs::create_directories(dir / "plain");
    fs::create_directories(dir / "installed");
    fs::create_directories(dir / "folder" / "Uninstall.exe");
    fs::create_directories(dir / "linked");
    fs::create_directories(dir / "dangling");
    fs::create_directories(dir / "lower");
    std::ofstream(dir / "installed" / "Uninstall.exe") << "x";
    std::ofstream(dir / "lower" / "uninstall.exe") << "x";
    fs::create_symlink(dir / "installed" / "Uninstall.exe", dir / "linked" / "Uninstall.exe");
    fs::create_symlink(dir / "nowhere", dir / "dangling" / "Uninstall.exe");

    EXPECT_TRUE(installed_by_setup(dir / "installed" / "korvix"));
    EXPECT_TRUE(installed_by_setup(dir / "linked" / "korvix"));
    EXPECT_FALSE(installed_by_setup(dir / "plain" / "korvix"));
    EXPECT_FALSE(installed_by_setup(dir / "folder" / "korvix"));
    EXPECT_FALSE(installed_by_setup(dir / "dangling" / "korvix"));
    EXPECT_FALSE(installed_by_setup(dir / "lower" / "korvix"));
    EXPECT_FALSE(installed_by_setup("korvix"));
    EXPECT_FALSE(installed_by_setup(""));

    InstallOptions unknown;
    unknown.own_program = [] { return Result<std::filesystem::path>(Error("no such file")); };
    EXPECT_FALSE(running_copy_installed_by_setup(unknown));
    InstallOptions here;
    here.own_program = [&] { return Result<std::filesystem::path>(dir / "installed" / "korvix"); };
    EXPECT_TRUE(running_copy_installed_by_setup(here));
    fs::remove_all(dir);
}
#endif

}  // namespace
}  // namespace korvix::updater
