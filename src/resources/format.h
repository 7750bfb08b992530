#pragma once
// The texts of rates, sizes and percentages: decimal units in steps of 1000, "." as the decimal
// mark whatever the locale, "n/a" for a value that is absent.
#include <cstdint>
#include <optional>
#include <string>

namespace korvix {

inline constexpr const char* kNotAvailable = "n/a";

// Bytes per second: "512 B/s", "1.50 KB/s", "12.3 MB/s"; with bits, eight times the value in
// "b/s", "Kb/s", ... ("250 Mb/s").
std::string format_rate(std::optional<double> bytes_per_second, bool bits);
// A byte count: "500 B", "8.53 GB", "16.0 GB".
std::string format_size(uint64_t bytes);
// Rounded half away from zero: "42%".
std::string format_percent(float percent);
std::string format_percent_value(std::optional<float> percent, bool bits);
std::string format_rate_value(std::optional<float> bytes_per_second, bool bits);
// Processor use of a process with one decimal: "12.5%", "250.0%".
std::string format_cpu_percent(float percent);

}  // namespace korvix
