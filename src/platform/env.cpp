#include "platform/env.h"

namespace korvix::platform {

std::string_view environment_entry_name(std::string_view entry) {
    auto eq = entry.find('=', entry.empty() ? 0 : 1);
    return entry.substr(0, eq);
}

std::optional<std::string> find_environment_value(const std::vector<std::string>& env, std::string_view name) {
    for (const auto& entry : env) {
        std::string_view n = environment_entry_name(entry);
        if (n == name) return n.size() < entry.size() ? entry.substr(n.size() + 1) : std::string();
    }
    return std::nullopt;
}

namespace {

bool same_name(std::string_view a, std::string_view b, bool ignore_case) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (ignore_case) {
            if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
            if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> apply_environment_edits(const std::vector<std::string>& base,
                                                 const std::vector<std::string>& remove,
                                                 const std::vector<std::pair<std::string, std::string>>& set,
                                                 bool ignore_case) {
    std::vector<std::string> out;
    out.reserve(base.size() + set.size());
    for (const auto& entry : base) {
        std::string_view name = environment_entry_name(entry);
        bool dropped = false;
        for (const auto& r : remove) dropped = dropped || same_name(r, name, ignore_case);
        for (const auto& kv : set) dropped = dropped || same_name(kv.first, name, ignore_case);
        if (!dropped) out.push_back(entry);
    }
    for (const auto& kv : set) out.push_back(kv.first + "=" + kv.second);
    return out;
}

}  // namespace korvix::platform
