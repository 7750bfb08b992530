/*
 * Builds the processes view's rows from a snapshot: a lower-cased name filter, optional merging of
 * equal names with summed cpu and memory, a stable sort, then texts for the first limit entries
 * only. Entries point into the input rows, which must stay unchanged during the call.
 * display_process_name makes a name fit one line.
 */
#include "resources/process_list.h"

#include <algorithm>
#include <unordered_map>

#include "resources/sampler.h"
#include "util/chars.h"
#include "util/utf8.h"

namespace korvix {

// Trimmed and lowered once per build, not once per row.
std::string process_filter_needle(std::string_view filter) { return utf8::lower(utf8::trim_space(filter)); }

bool process_matches_filter(std::string_view needle, const ProcessRow& row) {
    if (needle.empty()) return true;
    return utf8::lower(row.name).find(needle) != std::string::npos;
}

std::vector<ProcessListRow> build_process_list(const std::vector<ProcessRow>& rows, std::string_view filter,
                                               bool group_by_name, bool sort_by_memory, size_t limit) {
    const std::string needle = process_filter_needle(filter);
    // Sorted as light entries; texts are made only for the rows that are shown.
    struct Entry {
        const ProcessRow* first;
        uint64_t memory;
        float cpu;
        size_t count;
    };
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    if (!group_by_name) {
        for (const ProcessRow& r : rows)
            if (process_matches_filter(needle, r)) entries.push_back({&r, r.memory, r.cpu, 1});
    } else {
        // Byte-equal names form one group, at the place of its first member.
        std::unordered_map<std::string_view, size_t> index;
        index.reserve(rows.size());
        for (const ProcessRow& r : rows) {
            if (!process_matches_filter(needle, r)) continue;
            auto [it, fresh] = index.try_emplace(r.name, entries.size());
            if (fresh) {
                entries.push_back({&r, r.memory, r.cpu, 1});
            } else {
                // A group keeps its first member's pointer, so it shows that member's name and
                // keeps its position.
                Entry& g = entries[it->second];
                g.cpu += r.cpu;
                g.memory += r.memory;
                ++g.count;
            }
        }
    }
    if (sort_by_memory) {
        // A stable sort leaves tied entries in snapshot order.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.memory > b.memory; });
    } else {
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            // total_order_key orders every float, NaN included, so the comparator stays a strict
            // weak order.
            return total_order_key(a.cpu) > total_order_key(b.cpu);
        });
    }
    std::vector<ProcessListRow> out;
    out.reserve(std::min(limit, entries.size()));
    for (size_t i = 0; i < entries.size() && i < limit; ++i) {
        const Entry& e = entries[i];
        std::string id;
        // Three merged "worker" rows get "3"; a group of one gets an empty id.
        if (!group_by_name)
            id = std::to_string(e.first->pid);
        else if (e.count > 1)
            id = std::to_string(e.count);
        out.push_back({e.first->name, std::move(id), e.memory, e.cpu});
    }
    return out;
}

std::string display_process_name(std::string_view name) {
    const std::string valid = utf8::sanitize(name);
    std::string out;
    out.reserve(valid.size());
    // Sanitizing first means decode_at sees valid UTF-8. Control code points become U+FFFD; all
    // others are copied as their original bytes.
    for (size_t i = 0; i < valid.size();) {
        const utf8::Decoded d = utf8::decode_at(valid, i);
        if (chars::is_control(d.cp))
            utf8::append(out, 0xFFFD);
        else
            out.append(valid, i, d.len);
        i += d.len;
    }
    return out;
}

}  // namespace korvix
