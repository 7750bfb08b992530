#include "updater/address.h"

#include <curl/curl.h>

#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <string>

namespace korvix::updater {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct TextDeleter {
    void operator()(char* p) const { curl_free(p); }
};

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Four dotted decimal numbers 0..255; the first one.
std::optional<unsigned> ipv4_first_octet(std::string_view host) {
    unsigned first = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t dot = host.find('.');
        if ((i < 3) != (dot != std::string_view::npos)) return std::nullopt;
        const std::string_view piece = host.substr(0, dot);
        if (piece.empty() || piece.size() > 3) return std::nullopt;
        unsigned v = 0;
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        if (ec != std::errc() || end != piece.data() + piece.size() || v > 255) return std::nullopt;
        if (i == 0) first = v;
        if (i < 3) host.remove_prefix(dot + 1);
    }
    return first;
}

// An IPv6 text (without brackets) as 8 groups; "::" stands for the missing zero groups.
std::optional<std::array<unsigned, 8>> ipv6_groups(std::string_view text) {
    std::array<unsigned, 8> out{};
    auto read_groups = [](std::string_view s, std::array<unsigned, 8>& g, size_t& n) {
        n = 0;
        if (s.empty()) return true;
        for (;;) {
            const size_t colon = s.find(':');
            const std::string_view piece = s.substr(0, colon);
            if (piece.empty() || piece.size() > 4 || n == 8) return false;
            unsigned v = 0;
            auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v, 16);
            if (ec != std::errc() || end != piece.data() + piece.size()) return false;
            g[n++] = v;
            if (colon == std::string_view::npos) return true;
            s.remove_prefix(colon + 1);
        }
    };
    const size_t gap = text.find("::");
    std::array<unsigned, 8> head{}, tail{};
    size_t nh = 0, nt = 0;
    if (gap == std::string_view::npos) {
        if (!read_groups(text, head, nh) || nh != 8) return std::nullopt;
        return head;
    }
    if (!read_groups(text.substr(0, gap), head, nh) || !read_groups(text.substr(gap + 2), tail, nt) || nh + nt > 7)
        return std::nullopt;
    for (size_t i = 0; i < nh; ++i) out[i] = head[i];
    for (size_t i = 0; i < nt; ++i) out[8 - nt + i] = tail[i];
    return out;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
    if (ascii_iequal(host, "localhost")) return true;
    if (auto first = ipv4_first_octet(host)) return *first == 127;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        auto groups = ipv6_groups(host.substr(1, host.size() - 2));
        return groups && *groups == std::array<unsigned, 8>{0, 0, 0, 0, 0, 0, 0, 1};
    }
    return false;
}

Result<void> check_address(std::string_view url, AddressRule rule) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed) return Error("out of memory");
    const std::string text(url);
    if (CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0); rc != CURLUE_OK)
        return Error(curl_url_strerror(rc));
    char* raw = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK) return Error("the address has no scheme");
    std::unique_ptr<char, TextDeleter> scheme(raw);
    const std::string_view s = scheme.get();
    if (ascii_iequal(s, "https")) return {};
    if (!ascii_iequal(s, "http")) return Error("refusing " + text + ": only https and http addresses are used");
    if (rule == AddressRule::Download) return {};
    raw = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &raw, 0) == CURLUE_OK) {
        std::unique_ptr<char, TextDeleter> host(raw);
        if (is_loopback_host(host.get())) return {};
    }
    return Error("refusing " + text + ": plain http is only used with this computer");
}

}  // namespace korvix::updater
