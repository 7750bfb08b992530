/*
 * Maps layout and pane-colour enumerators to their stored names and back, and makes the random ids
 * given to new workspaces. Both name tables are indexed by enumerator value, so their order must
 * match the enums in workspace.h. Ids come from a per-thread splitmix64 generator seeded from two
 * clocks and the thread id, then turned into text by format_id.
 */
#include "model/workspace.h"

#include <array>
#include <chrono>
#include <functional>
#include <thread>

namespace korvix {
namespace {

// Indexed by enumerator value; each array's length is the enum's count constant.
constexpr std::array<std::string_view, kLayoutModeCount> kLayoutNames{"columns",   "rows",       "grid",     "quarters",
                                                                      "main-left", "main-right", "main-top", "auto"};
constexpr std::array<std::string_view, kPaneColorCount> kColorNames{"cyan",   "blue", "green",  "amber",
                                                                    "orange", "rose", "violet", "graphite"};

// splitmix64: small, fast and uniform enough for ids that are never compared with the ones in use.
struct IdGenerator {
    uint64_t state;
    IdGenerator() {
        const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        const auto thread = static_cast<uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        // The thread-id hash is mixed in so that generators started on different threads at the
        // same moment begin from different states.
        state = now ^ (thread * 0x9E3779B97F4A7C15ull);
    }
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

// Digits are produced lowest first into buf, then appended in reverse. Sixteen slots cover every
// 64-bit value, and the do-while writes "0" for zero. Example: 0x1a0 gives "1a0".
void append_hex(std::string& out, uint64_t v) {
    static constexpr char digits[] = "0123456789abcdef";
    char buf[16];
    int n = 0;
    do {
        buf[n++] = digits[v & 0xF];
        v >>= 4;
    } while (v);
    while (n) out += buf[--n];
}

}  // namespace

LayoutMode layout_mode_from_name(std::string_view name) {
    for (size_t i = 0; i < kLayoutNames.size(); ++i)
        if (kLayoutNames[i] == name) return static_cast<LayoutMode>(i);
    return LayoutMode::Auto;
}

std::string_view layout_mode_name(LayoutMode mode) { return kLayoutNames.at(static_cast<size_t>(mode)); }

std::optional<PaneColor> pane_color_from_name(std::string_view name) {
    for (size_t i = 0; i < kColorNames.size(); ++i)
        if (kColorNames[i] == name) return static_cast<PaneColor>(i);
    return std::nullopt;
}

std::string_view pane_color_name(PaneColor color) { return kColorNames.at(static_cast<size_t>(color)); }

std::string_view default_window_id() { return "main"; }

// Example: prefix "w", high 0x1a, low 0x3 gives "w1a3".
std::string format_id(std::string_view prefix, uint32_t high, uint16_t low) {
    std::string id(prefix);
    append_hex(id, high);
    append_hex(id, low);
    return id;
}

std::string random_id(std::string_view prefix) {
    // thread_local gives each thread its own generator, seeded on first use there. high takes the
    // low 32 bits of one draw and low the low 16 bits of the next.
    thread_local IdGenerator gen;
    const auto high = static_cast<uint32_t>(gen.next());
    const auto low = static_cast<uint16_t>(gen.next());
    return format_id(prefix, high, low);
}

// The id is drawn with prefix "w", and every other member keeps its default, so the layout is auto
// and there are no panes.
Workspace Workspace::make(std::string name, std::string window_id) {
    Workspace w;
    w.id = random_id("w");
    w.name = std::move(name);
    w.windowId = std::move(window_id);
    return w;
}

}  // namespace korvix
