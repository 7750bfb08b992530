/*
 * Compares version texts as lists of numbers: version_parts cuts the text at the first "-", splits
 * it at dots and maps each piece through piece_value, and is_newer_version compares the two lists
 * part by part.
 */
#include "updater/version.h"

#include <algorithm>
#include <charconv>

namespace korvix::updater {
namespace {

uint64_t piece_value(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return 0;
    for (char c : piece)
        if (c < '0' || c > '9') return 0;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // from_chars reports result_out_of_range past 64 bits, so an oversized piece counts as 0, like
    // a non-numeric one.
    if (ec != std::errc() || end != piece.data() + piece.size()) return 0;  // too large
    return value;
}

}  // namespace

std::vector<uint64_t> version_parts(std::string_view version) {
    version = version.substr(0, version.find('-'));
    std::vector<uint64_t> parts;
    for (;;) {
        const size_t dot = version.find('.');
        // An empty text or a trailing dot still yields a piece: "" gives {0}, "1." gives {1, 0}.
        parts.push_back(piece_value(version.substr(0, dot)));
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    return parts;
}

bool is_newer_version(std::string_view candidate, std::string_view running) {
    std::vector<uint64_t> a = version_parts(candidate);
    std::vector<uint64_t> b = version_parts(running);
    const size_t n = std::max(a.size(), b.size());
    // Zero padding makes "1.2" and "1.2.0" equal, so neither is newer.
    a.resize(n, 0);
    b.resize(n, 0);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] > b[i];
    return false;
}

}  // namespace korvix::updater
