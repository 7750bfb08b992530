#pragma once
// Element ids as object names: "new-terminal" as is, a repeated element as "close-pane:1".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvix {

struct ElementId {
    std::string name;
    std::optional<uint64_t> index;

    ElementId(const char* n) : name(n) {}
    ElementId(std::string n) : name(std::move(n)) {}
    ElementId(std::string n, uint64_t i) : name(std::move(n)), index(i) {}

    std::string object_name() const { return index ? name + ":" + std::to_string(*index) : name; }
};

// "Hide sidebar" and "B" give "Hide sidebar (Ctrl+Shift+B)".
inline std::string shortcut_tooltip(std::string_view label, std::string_view key) {
    std::string out(label);
    out += " (Ctrl+Shift+";
    out += key;
    out += ")";
    return out;
}

}  // namespace korvix
