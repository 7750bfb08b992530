/*
 * Finds the link under the pointer and decides how a chosen link may be opened. link_at_point lets
 * a shell hyperlink on the cell decide; otherwise it gathers the logical line with
 * logical_line_chars, scans it with find_urls, and maps the match's character indices back to grid
 * points. decide_link_open then checks a URL: web and mail addresses are opened as URLs, while
 * file URLs are decoded by file_url_path and looked up through a caller-supplied probe such as
 * probe_local_path. Executables and launcher-type files are shown in their folder rather than
 * opened.
 */
#include "terminal/links.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "util/chars.h"
#include "util/fs_path.h"
#include "util/utf8.h"

namespace korvix {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char32_t ascii_lower(char32_t c) { return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c; }

// Only text is lowered, so prefix must already be lowercase ASCII; equals_nocase and matches_at
// depend on this too.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (ascii_lower(text[i]) != prefix[i]) return false;
    return true;
}

bool equals_nocase(std::string_view a, std::string_view b) { return a.size() == b.size() && starts_with_nocase(a, b); }

bool is_letter_or_digit(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO: return true;
        default: return false;
    }
}

bool ends_url(char32_t c) {
    return chars::is_white_space(c) || chars::is_control(c) || c == U'"' || c == U'<' || c == U'>' || c == U'`';
}

constexpr std::array<std::u32string_view, 5> url_prefixes{U"https://", U"http://", U"ftp://", U"file://", U"mailto:"};

// Requires at <= chars.size(); find_urls only calls it with at < n.
bool matches_at(std::span<const char32_t> chars, size_t at, std::u32string_view prefix) {
    if (chars.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (ascii_lower(chars[at + i]) != prefix[i]) return false;
    return true;
}

}  // namespace

// "mailto:" is the shortest accepted prefix, at 7 bytes.
bool is_openable_url(std::string_view text) {
    if (text.size() < 7) return false;
    return starts_with_nocase(text, "http://") || starts_with_nocase(text, "https://") ||
           starts_with_nocase(text, "mailto:");
}

std::optional<UrlMatch> find_urls(std::span<const char32_t> chars, size_t target) {
    const size_t n = chars.size();
    size_t e = 0;
    while (e < n) {
        if (e > 0 && is_letter_or_digit(chars[e - 1])) {
            ++e;
            continue;
        }
        size_t prefix_len = 0;
        bool www = false;
        for (auto p : url_prefixes)
            if (matches_at(chars, e, p)) {
                prefix_len = p.size();
                break;
            }
        if (prefix_len == 0) {
            if (matches_at(chars, e, U"www.") && e + 4 < n && is_letter_or_digit(chars[e + 4])) {
                prefix_len = 4;
                www = true;
            } else {
                ++e;
                continue;
            }
        }
        size_t stop = e + prefix_len;  // one past the candidate
        while (stop < n && !ends_url(chars[stop])) ++stop;

        auto count = [&](char32_t c) {
            return std::count(chars.begin() + static_cast<std::ptrdiff_t>(e),
                              chars.begin() + static_cast<std::ptrdiff_t>(stop), c);
        };
        while (stop - e > prefix_len) {
            const char32_t last = chars[stop - 1];
            bool drop = false;
            switch (last) {
                case U'!':
                case U'\'':
                case U',':
                case U'.':
                case U':':
                case U';':
                case U'?': drop = true; break;
                case U')': drop = count(U')') > count(U'('); break;
                case U']': drop = count(U']') > count(U'['); break;
                case U'}': drop = count(U'}') > count(U'{'); break;
                default: break;
            }
            if (!drop) break;
            --stop;
        }
        // A candidate trimmed down to its bare prefix is skipped, and the scan resumes one
        // character later.
        if (stop - e <= prefix_len) {
            ++e;
            continue;
        }
        if (target >= e && target < stop) {
            UrlMatch m;
            m.start = e;
            m.end = stop - 1;
            if (www) m.url = "https://";
            for (size_t i = e; i < stop; ++i) utf8::append(m.url, chars[i]);
            return m;
        }
        // The scan resumes at the end of a candidate that misses target, so no match is found
        // inside it.
        e = stop;
    }
    return std::nullopt;
}

// Joins the row with the rows wrapped into it and the rows it wraps into, going at most
// link_line_reach rows each way. Spacer cells are skipped so that each entry is one character, and
// empty cells become spaces, which end a URL.
std::vector<LineChar> logical_line_chars(const vt::Terminal& term, int32_t line) {
    std::vector<LineChar> out;
    if (term.columns() == 0 || line < term.topmost_line() || line > term.bottommost_line()) return out;
    int32_t first = line;
    for (int32_t k = 0; k < link_line_reach && first > term.topmost_line() && term.line_wrapped(first - 1); ++k)
        --first;
    int32_t last = line;
    for (int32_t k = 0; k < link_line_reach && last < term.bottommost_line() && term.line_wrapped(last); ++k) ++last;
    vt::Row row;
    for (int32_t l = first; l <= last; ++l) {
        term.read_line(l, row);
        for (size_t c = 0; c < row.cells.size(); ++c) {
            const vt::Cell& cell = row.cells[c];
            if (cell.flags & vt::flag::spacers) continue;
            out.push_back({cell.ch == 0 ? U' ' : cell.ch, vt::GridPoint{l, static_cast<uint32_t>(c)}});
        }
    }
    return out;
}

std::optional<HoveredLink> link_at_point(const vt::Terminal& term, vt::GridPoint point) {
    const size_t cols = term.columns();
    if (cols == 0 || point.column >= cols || point.line < term.topmost_line() || point.line > term.bottommost_line())
        return std::nullopt;

    // A shell hyperlink decides alone, even when its address may not be opened.
    if (auto uri = term.hyperlink_at(point)) {
        // An address that may not be opened gives no link at all; the text under it is not
        // scanned.
        if (!is_openable_url(*uri)) return std::nullopt;
        std::string url(*uri);
        // The extent covers only adjacent cells of the same row that carry the same URI.
        uint32_t left = point.column, right = point.column;
        while (left > 0 && term.cell_has_hyperlink(point.line, left - 1, url)) --left;
        while (right + 1 < cols && term.cell_has_hyperlink(point.line, right + 1, url)) ++right;
        return HoveredLink{std::move(url), {point.line, left}, {point.line, right}};
    }

    const std::vector<LineChar> line = logical_line_chars(term, point.line);
    auto index_of = [&](vt::GridPoint p) -> std::optional<size_t> {
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i].point == p) return i;
        return std::nullopt;
    };
    std::optional<size_t> target = index_of(point);
    // A point that has no entry of its own, such as a spacer cell, falls back to the cell on its
    // left.
    if (!target && point.column > 0) target = index_of({point.line, point.column - 1});
    if (!target) return std::nullopt;

    std::vector<char32_t> chars;
    chars.reserve(line.size());
    for (const auto& c : line) chars.push_back(c.ch);
    auto m = find_urls(chars, *target);
    if (!m) return std::nullopt;
    return HoveredLink{std::move(m->url), line[m->start].point, line[m->end].point};
}

// ---- Opening

LocalPathInfo probe_local_path(const std::string& path) {
    namespace fs = std::filesystem;
    // A missing path, a status error or a failed canonicalization returns the default info with an
    // empty canonical, which decide_link_open refuses.
    LocalPathInfo info;
    std::error_code ec;
    const fs::path p = path_from_utf8(path);
    const fs::file_status st = fs::status(p, ec);
    if (ec || !fs::exists(st)) return info;
    const fs::path canon = fs::canonical(p, ec);
    if (ec) return info;
    info.canonical = path_to_utf8(canon);
    if (fs::is_directory(st)) {
        info.kind = LocalPathInfo::Kind::Directory;
    } else if (fs::is_regular_file(st)) {
        info.kind = LocalPathInfo::Kind::RegularFile;
#ifndef _WIN32
        // Windows reports execute bits on every file; there the name's extension decides.
        const auto perms = st.permissions();
        // Any of the owner, group or other execute bits makes the file count as executable.
        info.executable =
            (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
#endif
    } else {
        info.kind = LocalPathInfo::Kind::Other;
    }
    return info;
}

// Matches the last path component's suffix without regard to ASCII case. A name that is only the
// extension, such as ".exe", does not match.
bool has_launcher_extension(std::string_view path) {
    // Windows' default PATHEXT, shortcuts and installers, and desktop entries.
    static constexpr std::array<std::string_view, 18> exts{".com", ".exe", ".bat", ".cmd", ".vbs", ".vbe",
                                                           ".js",  ".jse", ".wsf", ".wsh", ".msc", ".msi",
                                                           ".ps1", ".lnk", ".url", ".scf", ".cpl", ".desktop"};
    const size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (auto ext : exts)
        if (name.size() > ext.size() && equals_nocase(name.substr(name.size() - ext.size()), ext)) return true;
    return false;
}

namespace {

// Returns -1 for any character that is not a hex digit.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ascii_lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Whether the text may be handed on at all: well-formed UTF-8 without controls or blanks.
bool clean_url_text(std::string_view url) {
    // Rejects bytes up to 0x20 (controls and space) and DEL, then C1 controls through their
    // two-byte UTF-8 form. Validity is checked first, so a C2 byte is always a lead byte here.
    if (url.empty() || url.size() > vt::hyperlink_uri_max || !utf8::valid(url)) return false;
    for (size_t i = 0; i < url.size(); ++i) {
        const auto b = static_cast<unsigned char>(url[i]);
        if (b <= 0x20 || b == 0x7F) return false;
        // U+0080..U+009F are C2 80..C2 9F.
        if (b == 0xC2 && i + 1 < url.size() && static_cast<unsigned char>(url[i + 1]) <= 0x9F) return false;
    }
    return true;
}

// The host of "scheme://authority/...": the authority without user information and port.
std::string_view url_host(std::string_view rest) {
    // The authority ends at the first '/', '?' or '#', and the user part goes up to the last '@'.
    // A bracketed IPv6 host keeps its brackets: "u@[::1]:80/x" gives "[::1]". Without a closing
    // ']', npos + 1 wraps to 0 and the host is empty.
    const size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

}  // namespace

std::optional<std::string> file_url_path(std::string_view url) {
    if (!starts_with_nocase(url, "file://")) return std::nullopt;
    std::string_view rest = url.substr(7);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !equals_nocase(host, "localhost")) return std::nullopt;
    std::string_view encoded = rest.substr(slash);
    encoded = encoded.substr(0, encoded.find_first_of("?#"));

    std::string path;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size() && hex_value(encoded[i + 1]) >= 0 &&
            hex_value(encoded[i + 2]) >= 0) {
            path.push_back(static_cast<char>(hex_value(encoded[i + 1]) * 16 + hex_value(encoded[i + 2])));
            i += 2;
        } else {
            path.push_back(encoded[i]);
        }
    }
    if (path.find('\0') != std::string::npos || !utf8::valid(path)) return std::nullopt;
    // file:///C:/x names the drive path C:/x.
    if (path.size() >= 3 && path[0] == '/' && ((path[1] | 0x20) >= 'a' && (path[1] | 0x20) <= 'z') && path[2] == ':')
        path.erase(0, 1);
    // Network paths (//server/share) would contact another machine.
    if (path.size() >= 2 && (path[0] == '/' || path[0] == '\\') && (path[1] == '/' || path[1] == '\\'))
        return std::nullopt;
    // Whether a path is absolute follows the rules of the platform the program runs on.
    if (!path_from_utf8(path).is_absolute()) return std::nullopt;
    return path;
}

// Any failed check returns refuse, a default-constructed decision. Web schemes need a non-empty
// host, and "mailto:" needs at least one more character; any other URL is handled as a file URL.
LinkOpenDecision decide_link_open(std::string_view url, const PathProbe& probe) {
    const LinkOpenDecision refuse{};
    if (!clean_url_text(url)) return refuse;

    for (std::string_view scheme : {"https://", "http://", "ftp://"})
        if (starts_with_nocase(url, scheme))
            return url_host(url.substr(scheme.size())).empty()
                       ? refuse
                       : LinkOpenDecision{LinkOpenKind::OpenUrl, std::string(url)};
    if (starts_with_nocase(url, "mailto:"))
        return url.size() > 7 ? LinkOpenDecision{LinkOpenKind::OpenUrl, std::string(url)} : refuse;

    const auto path = file_url_path(url);
    // Without a probe, file URLs are always refused.
    if (!path || !probe) return refuse;
    const LocalPathInfo info = probe(*path);
    if (info.canonical.empty()) return refuse;
    switch (info.kind) {
        case LocalPathInfo::Kind::Directory: return {LinkOpenKind::RevealFolder, info.canonical};
        case LocalPathInfo::Kind::RegularFile: {
            // An executable or a launcher extension is never opened; its parent folder is shown
            // instead. A file URL for /home/u/run.sh with an execute bit set gives RevealFolder on
            // "/home/u".
            if (!info.executable && !has_launcher_extension(info.canonical))
                return {LinkOpenKind::OpenFile, info.canonical};
            const std::string parent = path_to_utf8(path_from_utf8(info.canonical).parent_path());
            return parent.empty() ? refuse : LinkOpenDecision{LinkOpenKind::RevealFolder, parent};
        }
        default: return refuse;
    }
}

}  // namespace korvix
