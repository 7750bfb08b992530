// How the updater reads addresses besides the HTTP client: where a redirect leads (the Location
// resolved against the address that answered, the scheme in lower case, the fragment dropped),
// which the WinHTTP form follows, and numeric IPv4 hosts, which it connects to in dotted form.
// On Linux both are compared with the system's own readers (curl, inet_aton).
#include <gtest/gtest.h>

#include <string>

#include "updater/address.h"

#if !defined(_WIN32)
#include <arpa/inet.h>
#include <curl/curl.h>
#endif

namespace korvix::updater {
namespace {

struct RedirectCase {
    const char* base;
    const char* location;
    const char* target;
};

const RedirectCase kRedirects[] = {
    {"http://127.0.0.1:8080/moved/latest-win.json?t=1", "/feed/latest-win.json",
     "http://127.0.0.1:8080/feed/latest-win.json"},
    {"http://h:1/a/b/c?q=1", "x", "http://h:1/a/b/x"},
    {"http://h:1/a/b/c?q=1", "./x/", "http://h:1/a/b/x/"},
    {"http://h:1/a/b/c?q=1", "../x?y=2", "http://h:1/a/x?y=2"},
    {"http://h:1/a/b/c?q=1", "../../../../x", "http://h:1/x"},
    {"http://h:1/a/b/c?q=1", "/p/./q/../r", "http://h:1/p/r"},
    {"http://h:1/a/b/c?q=1", "?y", "http://h:1/a/b/c?y"},
    {"http://h:1/a/b/c?q=1", "x#part", "http://h:1/a/b/x"},
    {"http://h:1/a/b/c?q=1", "//other.example/p", "http://other.example/p"},
    {"http://h:1/a/b/c?q=1", "//other.example", "http://other.example/"},
    {"http://h:1/a/b/c?q=1", "https://files.example/setup.exe?sig=a.b#x", "https://files.example/setup.exe?sig=a.b"},
    {"https://h/a", "HTTP://127.0.0.1:9/x", "http://127.0.0.1:9/x"},
    {"https://h/a", "file:///etc/passwd", "file:///etc/passwd"},
    {"https://h", "setup.exe", "https://h/setup.exe"},
    {"https://h/dir/", "..", "https://h/"},
    {"https://h/dir/sub/", ".", "https://h/dir/sub/"},
};

TEST(UpdaterRedirect, ResolvesTheLocationAgainstTheAddress) {
    for (const RedirectCase& c : kRedirects) EXPECT_EQ(resolve_redirect(c.base, c.location), c.target) << c.location;
}

#if !defined(_WIN32)
TEST(UpdaterRedirect, ResolvesAsCurlDoes) {
    for (const RedirectCase& c : kRedirects) {
        CURLU* u = curl_url();
        ASSERT_EQ(curl_url_set(u, CURLUPART_URL, c.base, 0), CURLUE_OK) << c.base;
        ASSERT_EQ(curl_url_set(u, CURLUPART_URL, c.location, 0), CURLUE_OK) << c.location;
        char* text = nullptr;
        ASSERT_EQ(curl_url_get(u, CURLUPART_URL, &text, 0), CURLUE_OK);
        const std::string resolved = text;
        curl_free(text);
        curl_url_cleanup(u);
        // curl keeps the fragment, which is never sent.
        EXPECT_EQ(resolved.substr(0, resolved.find('#')), resolve_redirect(c.base, c.location)) << c.location;
    }
}
#endif

struct Ipv4Case {
    const char* host;
    const char* dotted;  // null when the host is not a numeric address
};

const Ipv4Case kIpv4[] = {
    {"127.0.0.1", "127.0.0.1"},
    {"127.1", "127.0.0.1"},
    {"127.0.1", "127.0.0.1"},
    {"2130706433", "127.0.0.1"},
    {"0x7f.1", "127.0.0.1"},
    {"0X7F.0.0.1", "127.0.0.1"},
    {"0177.0.0.01", "127.0.0.1"},
    {"4294967295", "255.255.255.255"},
    {"1.16777215", "1.255.255.255"},
    {"192.0.2.1", "192.0.2.1"},
    {"4294967296", nullptr},
    {"1.16777216", nullptr},
    {"256.0.0.1", nullptr},
    {"1.2.3.4.5", nullptr},
    {"127.0.0.1.evil.example", nullptr},
    {"08", nullptr},
    {"1..2", nullptr},
    {"1.2.", nullptr},
    {"", nullptr},
    {"localhost", nullptr},
    {"[::1]", nullptr},
};

TEST(UpdaterAddress, NumericIpv4HostsInEveryForm) {
    for (const Ipv4Case& c : kIpv4) {
        const auto dotted = canonical_ipv4(c.host);
        if (c.dotted) {
            EXPECT_EQ(dotted.value_or("none"), c.dotted) << c.host;
        } else {
            EXPECT_FALSE(dotted) << c.host << " read as " << *dotted;
        }
    }
}

#if !defined(_WIN32)
TEST(UpdaterAddress, NumericIpv4AsInetAtonReadsIt) {
    for (const Ipv4Case& c : kIpv4) {
        in_addr a{};
        const bool numeric = ::inet_aton(c.host, &a) != 0;
        EXPECT_EQ(numeric, canonical_ipv4(c.host).has_value()) << c.host;
        if (numeric && canonical_ipv4(c.host)) {
            EXPECT_EQ(*canonical_ipv4(c.host), ::inet_ntoa(a)) << c.host;
        }
    }
}
#endif

}  // namespace
}  // namespace korvix::updater
