// The feed check against a local server: one request to the right address, the answers that
// mean something, and every way it fails.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>

#include "local_http_server.h"
#include "updater/check.h"
#include "updater/feed.h"
#include "updater_test_util.h"

namespace korvix::updater {
namespace {

using korvix::testing::LocalHttpServer;
using korvix::testing::Route;

// SHA-512 digests of "abc" and "".
constexpr const char* kDigest =
    "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==";
constexpr const char* kGoodFeed = R"({"version": "0.3.0", "notes": "new", "files": [
       {"url": "x86.exe", "sha512": "z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+SfaPg==", "arch": "x86"},
       {"url": "setup.exe", "sha512": "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==", "arch": "x64"}]})";

int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(CheckFeed, AsksOnceWithTheTimeAndResolvesTheFile) {
    LocalHttpServer server;
    server.set("/u/latest-win.json", Route{200, kGoodFeed});
    const int64_t before = now_seconds();
    auto result = check_feed(server.url("/u//"));
    const int64_t after = now_seconds();
    ASSERT_TRUE(result) << result.error().text();
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(**result, (UpdateInfo{"0.3.0", "new", server.url("/u/setup.exe"), kDigest}));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string prefix = "/u/latest-win.json?t=";
    ASSERT_EQ(requests[0].rfind(prefix, 0), 0u) << requests[0];
    const int64_t t = std::stoll(requests[0].substr(prefix.size()));
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
    EXPECT_EQ(std::to_string(t), requests[0].substr(prefix.size()));  // no leading zeros
}

TEST(CheckFeed, NothingNewerLeavesTheFilesUnread) {
    LocalHttpServer server;
    server.set("/latest-win.json", Route{200, R"({"version": "0.2.3-hotfix", "files": []})"});
    auto result = check_feed(server.url());
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_FALSE(result->has_value());
}

TEST(CheckFeed, FollowsRedirectsOnlyToAllowedAddresses) {
    LocalHttpServer server;
    server.set("/feed/latest-win.json", Route{200, kGoodFeed});
    server.set("/moved/latest-win.json", Route::redirect(302, "/feed/latest-win.json"));
    auto moved = check_feed(server.url("/moved"));
    ASSERT_TRUE(moved) << moved.error().text();
    ASSERT_TRUE(moved->has_value());
    // Files resolve against the base, not against where the feed was found.
    EXPECT_EQ((*moved)->url, server.url("/moved/setup.exe"));

    struct Case {
        const char* location;
        const char* says;
    };
    const Case refused[] = {
        {"file:///etc/passwd", "refusing file:///etc/passwd"},
        {"ftp://127.0.0.1/latest-win.json", "refusing ftp://"},
        // A non-loopback http address is refused before any connection is tried.
        {"http://192.0.2.1/latest-win.json", "plain http is only used with this computer"},
    };
    for (const Case& c : refused) {
        server.set("/bad/latest-win.json", Route::redirect(301, c.location));
        auto r = check_feed(server.url("/bad"));
        ASSERT_FALSE(r) << c.location;
        EXPECT_EQ(r.error().message(), "could not reach the update server") << c.location;
        EXPECT_NE(r.error().text().find(c.says), std::string::npos) << r.error().text();
    }

    server.set("/loop/latest-win.json", Route::redirect(302, "/loop/latest-win.json"));
    auto loop = check_feed(server.url("/loop"));
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error().text(), "could not reach the update server: too many redirects");
    EXPECT_EQ(server.count("/loop/latest-win.json"), 6u);
}

TEST(CheckFeed, Failures) {
    LocalHttpServer closed;
    const std::string closed_base = closed.url("/u");
    closed.stop();

    LocalHttpServer server;
    const size_t limit = kFeedLimitBytes;
    // A readable feed padded to exactly the limit, and one byte more.
    std::string at_limit = R"({"version": "0.1", "files": []})";
    at_limit.resize(limit, ' ');
    std::string over_limit = at_limit + " ";
    server.set("/limit/latest-win.json", Route{200, at_limit});
    server.set("/big/latest-win.json", Route{200, over_limit});
    Route big_no_length{200, over_limit};
    big_no_length.send_length = false;
    server.set("/bignolen/latest-win.json", big_no_length);
    server.set("/missing/latest-win.json", Route{404, "<html>gone</html>"});
    server.set("/broken/latest-win.json", Route{500, "oops"});
    server.set("/garbage/latest-win.json", Route{200, R"({"version": "0.3.0", "files": []} trailing)"});
    server.set("/latin1/latest-win.json",
               Route{200, "{\"version\": \"0.3.0\", \"notes\": \"caf\xe9\", \"files\": []}"});
    server.set("/nofiles/latest-win.json", Route{200, R"({"version": "0.0.1"})"});
    server.set("/empty/latest-win.json", Route{200, R"({"version": "1.0.0", "files": []})"});

    auto ok = check_feed(server.url("/limit"));
    EXPECT_TRUE(ok) << ok.error().text();

    struct Case {
        std::string base;
        std::string text;  // the whole message; a trailing "*" matches any rest
    };
    const Case cases[] = {
        {closed_base, "could not reach the update server: *"},
        {"", "could not reach the update server: *"},
        {server.url("/missing"), "could not reach the update server: The requested URL returned error: 404"},
        {server.url("/broken"), "could not reach the update server: The requested URL returned error: 500"},
        {server.url("/big"), "the response is larger than 10 MiB"},
        {server.url("/bignolen"), "the response is larger than 10 MiB"},
        {server.url("/latin1"), "the response is not valid UTF-8"},
        {server.url("/garbage"), "the update feed is not readable: *"},
        {server.url("/nofiles"), "the update feed is not readable: missing field `files` in struct Feed*"},
        {server.url("/empty"), "the update feed has no file for this computer"},
    };
    for (const Case& c : cases) {
        auto r = check_feed(c.base);
        ASSERT_FALSE(r) << c.base;
        const std::string text = r.error().text();
        if (c.text.back() == '*') {
            const std::string head = c.text.substr(0, c.text.size() - 1);
            EXPECT_EQ(text.substr(0, head.size()), head) << c.base;
            EXPECT_GT(text.size(), head.size()) << c.base;
        } else {
            EXPECT_EQ(text, c.text) << c.base;
        }
    }
    EXPECT_EQ(server.count("/missing/latest-win.json"), 1u);
}

TEST(CheckFeed, BaseAddressFromTheEnvironment) {
    using testing::set_environment;
    set_environment("KORVIX_UPDATE_URL", nullptr);
    EXPECT_EQ(feed_base_url(), kBuiltInFeedBase);
    EXPECT_EQ(kBuiltInFeedBase.substr(0, 8), "https://");
    EXPECT_TRUE(kBuiltInFeedBase.ends_with("/korvix/native-updates"));
    set_environment("KORVIX_UPDATE_URL", " http://127.0.0.1:1/x/ ");
    EXPECT_EQ(feed_base_url(), " http://127.0.0.1:1/x/ ");  // verbatim, read afresh
    set_environment("KORVIX_UPDATE_URL", "");
    EXPECT_EQ(feed_base_url(), "");
    // A value that is not valid Unicode: a stray byte, or on Windows an unpaired surrogate.
#ifdef _WIN32
    SetEnvironmentVariableW(L"KORVIX_UPDATE_URL", L"http://127.0.0.1/\xD800");
#else
    set_environment("KORVIX_UPDATE_URL", "http://127.0.0.1/\xff");
#endif
    EXPECT_EQ(feed_base_url(), kBuiltInFeedBase);
    set_environment("KORVIX_UPDATE_URL", nullptr);
}

}  // namespace
}  // namespace korvix::updater
