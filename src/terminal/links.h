#pragma once
// Which link covers a grid cell (a shell hyperlink or a URL in the text), and what opening
// one may do. Plain C++: the Qt call that opens lives in terminal/view/open_link.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/vt/terminal.h"

namespace korvix {

struct HoveredLink {
    std::string url;
    vt::GridPoint start, end;  // first and last cell, inclusive; may lie on different lines
    bool operator==(const HoveredLink&) const = default;
};

// One URL found in a run of characters: indices of its first and last character.
struct UrlMatch {
    size_t start = 0, end = 0;
    std::string url;  // UTF-8; "www." links get "https://" in front
    bool operator==(const UrlMatch&) const = default;
};

// A character of a logical line with the cell it came from.
struct LineChar {
    char32_t ch = U' ';
    vt::GridPoint point;
};

// How far above and below the pointer's row a wrapped line is read.
inline constexpr int32_t link_line_reach = 8;

// True for http://, https:// and mailto: (letters compared without case).
bool is_openable_url(std::string_view text);

// The first URL that holds the character at `target`.
std::optional<UrlMatch> find_urls(std::span<const char32_t> chars, size_t target);

// The characters of the logical line around `line` (rows joined across wrap marks, within the
// reach), spacer cells left out, NUL read as a space.
std::vector<LineChar> logical_line_chars(const vt::Terminal& term, int32_t line);

// The link covering the cell at `point`: a shell hyperlink first, else a URL in the text.
// The caller holds the emulator lock.
std::optional<HoveredLink> link_at_point(const vt::Terminal& term, vt::GridPoint point);

// ---- Opening

// What the file system says about a local path at click time.
struct LocalPathInfo {
    enum class Kind { Missing, Directory, RegularFile, Other };
    Kind kind = Kind::Missing;
    bool executable = false;  // an execute permission bit (POSIX)
    std::string canonical;    // the resolved absolute path, when it exists
};
using PathProbe = std::function<LocalPathInfo(const std::string& path)>;

// Looks the path up on the real file system (symbolic links followed).
LocalPathInfo probe_local_path(const std::string& path);

enum class LinkOpenKind {
    Refuse,
    OpenUrl,       // hand the URL text to the desktop (http, https, ftp, mailto)
    OpenFile,      // open a local, non-executable file with its default application
    RevealFolder,  // show a local folder in the file manager
};

struct LinkOpenDecision {
    LinkOpenKind kind = LinkOpenKind::Refuse;
    std::string target;  // the URL for OpenUrl, an absolute local path otherwise
    bool operator==(const LinkOpenDecision&) const = default;
};

// Names that run code when the desktop "opens" them, whatever their permission bits.
bool has_launcher_extension(std::string_view path);

// The local path of a file:// URL (empty host or localhost), percent-decoded; none for
// another host, a network path, an embedded NUL or a relative path.
std::optional<std::string> file_url_path(std::string_view url);

// What a click on a link from terminal output may do. Output is outside input: only web and
// mail addresses are handed on as URLs; a file:// link must name an existing local path, and an
// executable one is shown in its folder instead of being run.
LinkOpenDecision decide_link_open(std::string_view url, const PathProbe& probe = probe_local_path);

}  // namespace korvix
