/*
 * Turns rates, sizes and percentages into text. scaled steps a value down by 1000 at most four
 * times and picks decimals by magnitude. fixed prints with std::to_chars, which ignores the
 * locale. The optional wrappers return kNotAvailable for absence and match the formatter pointer
 * type of chart series.
 */
#include "resources/format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace korvix {
namespace {

// v with exactly `decimals` digits after the point, correctly rounded, locale-free.
std::string fixed(double v, int decimals) {
    std::array<char, 64> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    // to_chars fails only when the text would not fit the buffer; that case reads n/a.
    if (r.ec != std::errc()) return kNotAvailable;
    return std::string(buf.data(), r.ptr);
}

// Steps of 1000, at most four; the decimals are chosen before rounding.
std::string scaled(double v, const std::array<const char*, 5>& units) {
    if (!std::isfinite(v)) return kNotAvailable;
    size_t u = 0;
    // Stops at the fifth unit, so 5e15 prints as "5000 TB".
    while (v >= 1000.0 && u < 4) {
        v /= 1000.0;
        ++u;
    }
    // 999 gives "999 B", 1536 gives "1.54 KB" and 12,345,678 gives "12.3 MB". Choosing before
    // rounding makes 9.996 KB print "10.00 KB".
    const int decimals = u == 0 ? 0 : v >= 100.0 ? 0 : v < 10.0 ? 2 : 1;
    return fixed(v, decimals) + " " + units[u];
}

int32_t saturating_round(float v) {
    // NaN gives 0; infinities and huge values saturate at the int32 limits.
    if (std::isnan(v)) return 0;
    const double r = std::round(static_cast<double>(v));  // halves away from zero
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

}  // namespace

std::string format_rate(std::optional<double> value, bool bits) {
    if (!value) return kNotAvailable;
    static constexpr std::array<const char*, 5> kBytes = {"B", "KB", "MB", "GB", "TB"};
    static constexpr std::array<const char*, 5> kBits = {"b", "Kb", "Mb", "Gb", "Tb"};
    // With bits, 31,250,000 B/s becomes 250,000,000 and prints "250 Mb/s".
    const std::string text = scaled(bits ? *value * 8.0 : *value, bits ? kBits : kBytes);
    // The "/s" suffix is never added to n/a.
    return text == kNotAvailable ? text : text + "/s";
}

std::string format_size(uint64_t bytes) {
    static constexpr std::array<const char*, 5> kBytes = {"B", "KB", "MB", "GB", "TB"};
    return scaled(static_cast<double>(bytes), kBytes);
}

std::string format_percent(float percent) { return std::to_string(saturating_round(percent)) + "%"; }

std::string format_percent_value(std::optional<float> percent, bool) {
    return percent ? format_percent(*percent) : kNotAvailable;
}

std::string format_rate_value(std::optional<float> value, bool bits) {
    if (!value) return kNotAvailable;
    return format_rate(static_cast<double>(*value), bits);
}

std::string format_cpu_percent(float percent) {
    if (!std::isfinite(percent)) return kNotAvailable;
    return fixed(static_cast<double>(percent), 1) + "%";
}

}  // namespace korvix
