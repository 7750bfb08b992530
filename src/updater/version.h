#pragma once
// The program's own version and the rule that decides whether a published version is newer.
#include <cstdint>
#include <string_view>
#include <vector>

namespace korvix::updater {

inline constexpr std::string_view kRunningVersion = KORVIX_VERSION;

// The numeric parts of a version text: what precedes the first "-", split at every "."; a piece
// that is not a decimal number fitting 64 bits (an optional leading "+" allowed) counts as 0.
std::vector<uint64_t> version_parts(std::string_view version);

// Whether `candidate` is newer than `running`: the shorter part list is padded with zeros and the
// first differing part decides. A pre-release suffix never takes part.
bool is_newer_version(std::string_view candidate, std::string_view running = kRunningVersion);

}  // namespace korvix::updater
