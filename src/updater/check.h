#pragma once
// The feed check: which address, one request, and what the answer means. Blocking; runs on the
// background pool.
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "state/update_status.h"
#include "util/result.h"

namespace korvix::updater {

// A host under the reserved .example domain until the project has a real one.
inline constexpr std::string_view kBuiltInFeedBase = "https://updates.korvix.example/korvix/native-updates";
inline constexpr std::string_view kFeedUrlVariable = "KORVIX_UPDATE_URL";
inline constexpr std::chrono::milliseconds kFeedTimeout{20000};

// KORVIX_UPDATE_URL exactly as set (even empty) when it is valid Unicode, else the built-in base.
// Read afresh on every call.
std::string feed_base_url();

// Seconds since 1970 by the system clock; an error for a clock set before then.
Result<int64_t> unix_seconds();

// Asks the feed under the base: nothing newer, the update to offer, or why the check failed.
// Setting `cancelled` ends the request early.
Result<std::optional<UpdateInfo>> check_feed(std::string_view base, const std::atomic<bool>* cancelled = nullptr);

}  // namespace korvix::updater
