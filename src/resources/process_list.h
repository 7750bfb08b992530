#pragma once
// The rows the processes view shows: the snapshot filtered by name, optionally grouped by name,
// sorted by processor use or memory, at most 60. Rebuilt from the snapshot on every redraw.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "resources/sample.h"

namespace korvix {

inline constexpr size_t kProcessListLimit = 60;

struct ProcessListRow {
    std::string name;
    // Ungrouped: the process id; grouped: the number of processes when above 1, else empty.
    std::string id_text;
    uint64_t memory = 0;
    float cpu = 0.0f;
    bool operator==(const ProcessListRow&) const = default;
};

// The filter as it is matched: Unicode white space trimmed at both ends, lower-cased.
std::string process_filter_needle(std::string_view filter);
// An empty needle passes every row; otherwise the lower-cased name must contain it.
bool process_matches_filter(std::string_view needle, const ProcessRow& row);

std::vector<ProcessListRow> build_process_list(const std::vector<ProcessRow>& rows, std::string_view filter,
                                               bool group_by_name, bool sort_by_memory,
                                               size_t limit = kProcessListLimit);

// A name as one line of plain text: control characters become U+FFFD.
std::string display_process_name(std::string_view name);

}  // namespace korvix
