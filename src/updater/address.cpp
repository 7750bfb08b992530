/*
 * Checks and normalises the addresses the updater fetches. check_address takes the scheme and host
 * from read_address and accepts https. It accepts http only for downloads or for hosts that
 * is_loopback_host recognises: localhost, strict dotted IPv4 and bracketed IPv6. canonical_ipv4
 * rewrites the looser numeric IPv4 forms as four decimal numbers. resolve_redirect splits both
 * addresses into their parts, merges them and removes dot segments from the resulting path.
 */
#include "updater/address.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>

namespace korvix::updater {
namespace {

// Four dotted decimal numbers 0..255; the first one.
std::optional<unsigned> ipv4_first_octet(std::string_view host) {
    unsigned first = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t dot = host.find('.');
        if ((i < 3) != (dot != std::string_view::npos)) return std::nullopt;
        const std::string_view piece = host.substr(0, dot);
        // One to three decimal digits each; from_chars must consume the whole piece, so signs and
        // hex letters fail.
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
    // Splits a run of hex groups on single colons. An empty run gives zero groups and an empty
    // piece between colons fails. A ninth group fails before it is written, so g never overflows.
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
    // Only the first "::" is taken; a second one leaves an empty piece in the tail and fails.
    const size_t gap = text.find("::");
    std::array<unsigned, 8> head{}, tail{};
    size_t nh = 0, nt = 0;
    if (gap == std::string_view::npos) {
        if (!read_groups(text, head, nh) || nh != 8) return std::nullopt;
        return head;
    }
    // The "::" stands for at least one zero group, so head and tail together hold at most seven.
    // "::1" gives no head and a tail of {1}, placed at index 7 among zero groups.
    if (!read_groups(text.substr(0, gap), head, nh) || !read_groups(text.substr(gap + 2), tail, nt) || nh + nt > 7)
        return std::nullopt;
    for (size_t i = 0; i < nh; ++i) out[i] = head[i];
    for (size_t i = 0; i < nt; ++i) out[8 - nt + i] = tail[i];
    return out;
}

// The five parts of a URI reference (RFC 3986 appendix B); absent parts are empty optionals.
struct Reference {
    std::optional<std::string_view> scheme, authority;
    std::string_view path;
    std::optional<std::string_view> query;
};

Reference split_reference(std::string_view s) {
    Reference r;
    // The fragment is dropped first, so a '#' cannot be read as part of the query or path.
    if (const size_t hash = s.find('#'); hash != std::string_view::npos) s = s.substr(0, hash);
    // A scheme exists only when a ':' comes before any '/' or '?' and is not the first character;
    // "a/b:c" is all path.
    if (const size_t colon = s.find_first_of(":/?"); colon != std::string_view::npos && colon > 0 && s[colon] == ':') {
        r.scheme = s.substr(0, colon);
        s.remove_prefix(colon + 1);
    }
    if (s.starts_with("//")) {
        s.remove_prefix(2);
        const size_t end = s.find_first_of("/?");
        r.authority = s.substr(0, end);
        s.remove_prefix(end == std::string_view::npos ? s.size() : end);
    }
    const size_t q = s.find('?');
    r.path = s.substr(0, q);
    if (q != std::string_view::npos) r.query = s.substr(q + 1);
    return r;
}

// Moves the input segment by segment into out, dropping "." segments and letting each ".." remove
// the last segment already written. For "/a/b/../c", "/a" and "/b" are appended; "/../c" turns the
// input into "/c" and cuts out back to "/a"; "/c" is appended, giving "/a/c".
std::string remove_dot_segments(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.remove_prefix(3);
        } else if (in.starts_with("./")) {
            in.remove_prefix(2);
        } else if (in.starts_with("/./")) {
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../") || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            // At the root there is no slash to cut back to, so out is emptied and the leftover "/"
            // keeps the path absolute.
            const size_t slash = out.rfind('/');
            out.resize(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            // A plain segment runs to the next slash, counting its own leading slash.
            const size_t next = in.find('/', in.front() == '/' ? 1 : 0);
            out += in.substr(0, next);
            in.remove_prefix(next == std::string_view::npos ? in.size() : next);
        }
    }
    return out;
}

}  // namespace

// Only A to Z are folded, with no locale, so bytes outside ASCII must match exactly.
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

// An IPv4 host counts only in the strict dotted form. A bracketed host passes when its groups
// equal ::1, so "[0:0:0:0:0:0:0:1]" counts as well.
bool is_loopback_host(std::string_view host) {
    if (ascii_iequal(host, "localhost")) return true;
    if (auto first = ipv4_first_octet(host)) return *first == 127;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        auto groups = ipv6_groups(host.substr(1, host.size() - 2));
        return groups && *groups == std::array<unsigned, 8>{0, 0, 0, 0, 0, 0, 0, 1};
    }
    return false;
}

std::optional<std::string> canonical_ipv4(std::string_view host) {
    // Parts are read as 64-bit so a part can be range-checked against 32 bits before it is
    // combined.
    std::array<uint64_t, 4> parts{};
    size_t n = 0;
    for (;;) {
        const size_t dot = host.find('.');
        std::string_view piece = host.substr(0, dot);
        if (piece.empty() || n == 4) return std::nullopt;
        int base = 10;
        // A "0x" prefix needs a digit after it; a bare "0x" is read as decimal and fails, and a
        // lone "0" stays decimal.
        if (piece.size() > 2 && piece[0] == '0' && (piece[1] == 'x' || piece[1] == 'X')) {
            base = 16;
            piece.remove_prefix(2);
        } else if (piece.size() > 1 && piece[0] == '0') {
            base = 8;
            piece.remove_prefix(1);
        }
        uint64_t v = 0;
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v, base);
        if (ec != std::errc() || end != piece.data() + piece.size() || v > 0xFFFFFFFFu) return std::nullopt;
        parts[n++] = v;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    // Every part but the last is one byte; the last fills the bytes that are left.
    for (size_t i = 0; i + 1 < n; ++i)
        if (parts[i] > 255) return std::nullopt;
    const unsigned last_bits = 8 * static_cast<unsigned>(5 - n);
    if (last_bits < 32 && parts[n - 1] >> last_bits) return std::nullopt;
    uint32_t address = static_cast<uint32_t>(parts[n - 1]);
    for (size_t i = 0; i + 1 < n; ++i) address |= static_cast<uint32_t>(parts[i]) << (24 - 8 * i);
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

std::string resolve_redirect(std::string_view base_text, std::string_view location) {
    const Reference base = split_reference(base_text);
    const Reference ref = split_reference(location);
    std::string_view scheme = base.scheme.value_or("");
    std::optional<std::string_view> authority = base.authority;
    std::string path;
    std::optional<std::string_view> query = ref.query;
    if (ref.scheme) {
        scheme = *ref.scheme;
        authority = ref.authority;
        path = remove_dot_segments(ref.path);
    } else if (ref.authority) {
        authority = ref.authority;
        path = remove_dot_segments(ref.path);
    } else if (ref.path.empty()) {
        path = base.path;
        if (!ref.query) query = base.query;
    } else if (ref.path.front() == '/') {
        path = remove_dot_segments(ref.path);
    } else {
        std::string merged;
        if (base.authority && base.path.empty()) {
            merged.assign(1, '/');
        } else if (const size_t slash = base.path.rfind('/'); slash != std::string_view::npos) {
            merged = base.path.substr(0, slash + 1);
        }
        merged += ref.path;
        path = remove_dot_segments(merged);
    }
    std::string out(scheme);
    // Only the scheme is lowercased; authority, path and query keep their case.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out += ':';
    if (authority) {
        out += "//";
        out += *authority;
        // assign(1, '/'), not = "/": g++ 12 at -O3 warns falsely (-Wrestrict) about the latter.
        if (path.empty()) path.assign(1, '/');
    }
    out += path;
    if (query) {
        out += '?';
        out += *query;
    }
    return out;
}

Result<void> check_address(std::string_view url, AddressRule rule) {
    // A parse failure is returned as the reader reports it, before any scheme is looked at.
    auto parts = read_address(url);
    if (!parts) return parts.error();
    const std::string text(url);
    // https passes under either rule, in any ASCII case; any scheme besides https and http is
    // refused.
    if (ascii_iequal(parts->scheme, "https")) return {};
    if (!ascii_iequal(parts->scheme, "http"))
        return Error("refusing " + text + ": only https and http addresses are used");
    if (rule == AddressRule::Download) return {};
    // Only a feed over plain http reaches this point, and it passes just for a loopback host.
    if (is_loopback_host(parts->host)) return {};
    return Error("refusing " + text + ": plain http is only used with this computer");
}

}  // namespace korvix::updater
