#include "resources/process_list.h"

#include <algorithm>
#include <unordered_map>

#include "resources/sampler.h"
#include "util/utf8.h"

namespace korvix {

std::string process_filter_needle(std::string_view filter) { return utf8::lower(utf8::trim_space(filter)); }

bool process_matches_filter(std::string_view needle, const ProcessRow& row) {
    if (needle.empty()) return true;
    return utf8::lower(row.name).find(needle) != std::string::npos;
}

std::vector<ProcessListRow> build_process_list(const std::vector<ProcessRow>& rows, std::string_view filter,
                                               bool group_by_name, bool sort_by_memory, size_t limit) {
    const std::string needle = process_filter_needle(filter);
    std::vector<ProcessListRow> out;
    if (!group_by_name) {
        for (const ProcessRow& r : rows)
            if (process_matches_filter(needle, r)) out.push_back({r.name, std::to_string(r.pid), r.memory, r.cpu});
    } else {
        // Byte-equal names form one group, at the place of its first member.
        std::unordered_map<std::string_view, size_t> index;
        std::vector<size_t> counts;
        for (const ProcessRow& r : rows) {
            if (!process_matches_filter(needle, r)) continue;
            auto [it, fresh] = index.try_emplace(r.name, out.size());
            if (fresh) {
                out.push_back({r.name, {}, r.memory, r.cpu});
                counts.push_back(1);
            } else {
                ProcessListRow& g = out[it->second];
                g.cpu += r.cpu;
                g.memory += r.memory;
                ++counts[it->second];
            }
        }
        for (size_t i = 0; i < out.size(); ++i)
            if (counts[i] > 1) out[i].id_text = std::to_string(counts[i]);
    }
    if (sort_by_memory) {
        std::stable_sort(out.begin(), out.end(),
                         [](const ProcessListRow& a, const ProcessListRow& b) { return a.memory > b.memory; });
    } else {
        std::stable_sort(out.begin(), out.end(), [](const ProcessListRow& a, const ProcessListRow& b) {
            return total_order_key(a.cpu) > total_order_key(b.cpu);
        });
    }
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::string display_process_name(std::string_view name) {
    const std::string valid = utf8::sanitize(name);
    std::string out;
    out.reserve(valid.size());
    for (size_t i = 0; i < valid.size();) {
        char32_t c = 0;
        const size_t len = utf8::decode_at(valid, i, c);
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) utf8::append(out, 0xFFFD);
        else out.append(valid, i, len);
        i += len;
    }
    return out;
}

}  // namespace korvix
