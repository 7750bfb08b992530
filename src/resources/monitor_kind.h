/*
 * Monitor kinds and their stable names. A name is found by the enumerator's value, so the array
 * order must follow the enum order; the reverse lookup scans linearly and gives nothing for an
 * unknown name.
 */
#pragma once
// The resource monitor kinds; their names key the remembered pop-out rectangles.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvix {

enum class MonitorKind : uint8_t { Summary = 0, Cpu, CpuRam, Ram, Disk, Net, Processes };
inline constexpr int kMonitorKindCount = 7;

inline constexpr std::array<std::string_view, kMonitorKindCount> kMonitorKindNames = {
    "Summary", "Cpu", "CpuRam", "Ram", "Disk", "Net", "Processes"};

// .at throws std::out_of_range for a value beyond the seven names.
inline std::string_view monitor_kind_name(MonitorKind kind) { return kMonitorKindNames.at(static_cast<size_t>(kind)); }

inline std::optional<MonitorKind> monitor_kind_from_name(std::string_view name) {
    for (size_t i = 0; i < kMonitorKindNames.size(); ++i)
        if (kMonitorKindNames[i] == name) return static_cast<MonitorKind>(i);
    return std::nullopt;
}

}  // namespace korvix
