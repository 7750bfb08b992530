#pragma once
// The update feed: where it is asked for, its two records, and what a check makes of it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/update_status.h"
#include "util/result.h"

namespace korvix::updater {

// The feed's file name is "latest-" + platform word + ".json". The word and the preferred
// processor family stay the same on every build, so every build reads the same feed.
inline constexpr std::string_view kFeedPlatformWord = "win";
inline constexpr std::string_view kPreferredArch = "x64";
// At most this much of a feed is read.
inline constexpr size_t kFeedLimitBytes = 0xA00000;

struct FeedFile {
    std::string url;
    std::string sha512;
    std::string arch;
    bool operator==(const FeedFile&) const = default;
};

struct Feed {
    std::string version;
    std::string notes;
    std::vector<FeedFile> files;
    bool operator==(const Feed&) const = default;
};

// Reads a feed by the store's JSON rules: members in any order, unknown keys skipped, a key
// twice is an error, null is never a string; each record may also be an array of its values.
Result<Feed> parse_feed(std::string_view text);

// The text without any trailing "/".
std::string_view trim_trailing_slashes(std::string_view text);

// base (trailing "/" removed) + "/latest-win.json?t=" + seconds.
std::string feed_request_url(std::string_view base, int64_t unix_seconds);

// The first file for the preferred processor family, else the first file; null when none.
const FeedFile* choose_feed_file(const std::vector<FeedFile>& files);

// A url starting with "http" is absolute and kept; any other is joined to the base.
std::string resolve_file_url(std::string_view base, std::string_view url);

// The extension of the download's file name, from the last piece of its address: 1 to 12 ASCII
// letters or digits, else "bin".
std::string download_extension(std::string_view url);

// What a feed body means for this copy: nothing newer, the update to offer, or why not.
Result<std::optional<UpdateInfo>> evaluate_feed(std::string_view body, std::string_view base);

}  // namespace korvix::updater
