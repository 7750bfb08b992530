/*
 * Brings a settings record within its declared limits and converts enum values to and from their
 * stored names. Field descriptors from settings_fields drive normalize_record. It recurses into
 * nested settings records and passes every other field to the limit overload picked at compile
 * time by the limit's type. Settings::normalize applies this to a whole record after updating its
 * version.
 */
#include "model/settings.h"

#include <algorithm>
#include <cmath>

#include "model/settings_fields.h"
#include "util/utf8.h"

namespace korvix {
namespace {

using namespace settings_fields;

template <class E>
std::string_view name_of(E v) {
    return Names<E>::names.at(static_cast<size_t>(v));
}

template <class E>
std::optional<E> from_name(std::string_view name) {
    const auto& names = Names<E>::names;
    // Position in the table is the enum value, so names must be listed in enumerator order. An
    // unknown name gives nullopt.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

template <class T>
void limit(T&, NoLimit) {}

void limit(double& v, Range r) {
    // NaN cannot come from the file, but a NaN must not survive into the renderer either.
    v = std::isnan(v) ? r.min : std::min(std::max(v, r.min), r.max);
}

// std::clamp expects min not above max.
void limit(uint32_t& v, Lines r) { v = std::clamp(v, r.min, r.max); }

void limit(uint32_t& v, const OneOf& r) {
    // A value outside the list becomes the fallback, not the nearest allowed value.
    if (std::find(r.values.begin(), r.values.end(), v) == r.values.end()) v = r.fallback;
}

void limit(std::string& s, MaxBytes r) {
    // Texts that reach the settings from outside may be ill-formed; cutting needs whole characters.
    s = utf8::sanitize(s);
    s.resize(utf8::cut_bytes(s, r.bytes).size());
}

template <class Rec>
void normalize_record(Rec& rec) {
    for_each_field<Rec>([&](const auto& f) {
        auto& value = rec.*(f.member);
        if constexpr (SettingsRecord<std::remove_cvref_t<decltype(value)>>)
            normalize_record(value);
        else
            limit(value, f.limit);
    });
}

}  // namespace

TerminalTextField terminal_text_field(std::string_view key) {
    if (key == "shell") return &TerminalSettings::shell;
    if (key == "start_directory") return &TerminalSettings::startDirectory;
    // Any key other than shell and start_directory selects the custom font family.
    return &TerminalSettings::customFontFamily;
}

std::string_view theme_mode_name(ThemeMode v) { return name_of(v); }
std::string_view font_choice_name(FontChoice v) { return name_of(v); }
std::string_view cursor_style_name(CursorStyle v) { return name_of(v); }
std::string_view network_unit_name(NetworkUnit v) { return name_of(v); }
std::optional<ThemeMode> theme_mode_from_name(std::string_view n) { return from_name<ThemeMode>(n); }
std::optional<FontChoice> font_choice_from_name(std::string_view n) { return from_name<FontChoice>(n); }
std::optional<CursorStyle> cursor_style_from_name(std::string_view n) { return from_name<CursorStyle>(n); }
std::optional<NetworkUnit> network_unit_from_name(std::string_view n) { return from_name<NetworkUnit>(n); }

Settings Settings::normalize(Settings s) {
    // A store older than version 2 starts with the meta switch off.
    if (s.version < settings_limits::current_version) s.terminal.optionAsMeta = false;
    // Overwritten only after the check above has read the stored version.
    s.version = settings_limits::current_version;
    normalize_record(s);
    return s;
}

}  // namespace korvix
