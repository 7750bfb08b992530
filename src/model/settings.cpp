#include "model/settings.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "util/utf8.h"

namespace korvix {
namespace {

constexpr std::array<std::string_view, 3> kThemeNames{"system", "light", "dark"};
constexpr std::array<std::string_view, 3> kFontNames{"geist-mono", "system", "custom"};
constexpr std::array<std::string_view, 3> kCursorNames{"bar", "block", "underline"};
constexpr std::array<std::string_view, 2> kUnitNames{"bytes", "bits"};

template <class E, size_t N>
std::optional<E> lookup(const std::array<std::string_view, N>& names, std::string_view name) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

double clamp_double(double v, double lo, double hi) {
    // NaN cannot come from the file, but a NaN must not survive into the renderer either.
    if (std::isnan(v)) return lo;
    return std::min(std::max(v, lo), hi);
}

void cut(std::string& s, size_t max_bytes) { s.resize(utf8::cut_bytes(s, max_bytes).size()); }

}  // namespace

std::string_view theme_mode_name(ThemeMode v) { return kThemeNames.at(static_cast<size_t>(v)); }
std::string_view font_choice_name(FontChoice v) { return kFontNames.at(static_cast<size_t>(v)); }
std::string_view cursor_style_name(CursorStyle v) { return kCursorNames.at(static_cast<size_t>(v)); }
std::string_view network_unit_name(NetworkUnit v) { return kUnitNames.at(static_cast<size_t>(v)); }
std::optional<ThemeMode> theme_mode_from_name(std::string_view n) { return lookup<ThemeMode>(kThemeNames, n); }
std::optional<FontChoice> font_choice_from_name(std::string_view n) { return lookup<FontChoice>(kFontNames, n); }
std::optional<CursorStyle> cursor_style_from_name(std::string_view n) { return lookup<CursorStyle>(kCursorNames, n); }
std::optional<NetworkUnit> network_unit_from_name(std::string_view n) { return lookup<NetworkUnit>(kUnitNames, n); }

Settings Settings::normalize(Settings s) {
    using namespace settings_limits;
    if (s.version < current_version) s.terminal.optionAsMeta = false;
    s.version = current_version;
    auto& t = s.terminal;
    t.fontSize = clamp_double(t.fontSize, font_size_min, font_size_max);
    t.lineHeight = clamp_double(t.lineHeight, line_height_min, line_height_max);
    t.scrollback = std::clamp(t.scrollback, scrollback_min, scrollback_max);
    // Texts that reach the settings from outside may be ill-formed; cutting needs whole characters.
    t.customFontFamily = utf8::sanitize(t.customFontFamily);
    t.shell = utf8::sanitize(t.shell);
    t.startDirectory = utf8::sanitize(t.startDirectory);
    cut(t.customFontFamily, custom_font_family_bytes);
    cut(t.shell, shell_bytes);
    cut(t.startDirectory, start_directory_bytes);
    auto& r = s.resources;
    if (r.intervalMs != 1000 && r.intervalMs != 2000 && r.intervalMs != 5000) r.intervalMs = 2000;
    return s;
}

}  // namespace korvix
