#pragma once
// Every setting once: its store key, its member and the limit normalisation enforces, one table per
// record in store order. The store's reader and writer and `Settings::normalize` walk these tables,
// so a new setting is a member with its default in settings.h and one line here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "model/settings.h"

namespace korvix::settings_fields {

// Limits. A field without one takes any value its type can hold.
struct NoLimit {};
struct Range {  // numbers are clamped into [min, max]; NaN becomes min
    double min, max;
};
struct Lines {  // counts are clamped into [min, max]
    uint32_t min, max;
};
struct OneOf {  // anything else becomes the fallback
    std::array<uint32_t, 3> values;
    uint32_t fallback;
};
struct MaxBytes {  // texts are made valid UTF-8 and cut at a whole character
    size_t bytes;
};

template <class Rec, class T, class Limit>
struct Field {
    std::string_view key;
    T Rec::*member;
    Limit limit;
};

template <class Rec, class T, class Limit = NoLimit>
constexpr Field<Rec, T, Limit> field(std::string_view key, T Rec::*member, Limit limit = {}) {
    return {key, member, limit};
}

// The names a value set is stored by, in the order of its enumerators.
template <class E>
struct Names;
template <>
struct Names<ThemeMode> {
    static constexpr std::array<std::string_view, 3> names{"system", "light", "dark"};
};
template <>
struct Names<FontChoice> {
    static constexpr std::array<std::string_view, 3> names{"geist-mono", "system", "custom"};
};
template <>
struct Names<CursorStyle> {
    static constexpr std::array<std::string_view, 3> names{"bar", "block", "underline"};
};
template <>
struct Names<NetworkUnit> {
    static constexpr std::array<std::string_view, 2> names{"bytes", "bits"};
};

template <class E>
concept ValueSet = requires {
    Names<E>::names;
};

// A record's name in messages about the store, and its fields.
template <class Rec>
struct Record;

template <>
struct Record<AppearanceSettings> {
    static constexpr std::string_view name = "struct AppearanceSettings";
    static constexpr auto fields = std::tuple{field("theme", &AppearanceSettings::theme)};
};

template <>
struct Record<WindowSettings> {
    static constexpr std::string_view name = "struct WindowSettings";
    static constexpr auto fields = std::tuple{field("startMaximized", &WindowSettings::startMaximized)};
};

template <>
struct Record<TerminalSettings> {
    using T = TerminalSettings;
    static constexpr std::string_view name = "struct TerminalSettings";
    static constexpr auto fields = std::tuple{
        field("font", &T::font),
        field("customFontFamily", &T::customFontFamily, MaxBytes{200}),
        field("fontSize", &T::fontSize, Range{9.0, 32.0}),
        field("lineHeight", &T::lineHeight, Range{1.0, 2.0}),
        field("cursorStyle", &T::cursorStyle),
        field("cursorBlink", &T::cursorBlink),
        field("scrollback", &T::scrollback, Lines{500, 200000}),
        field("shell", &T::shell, MaxBytes{500}),
        field("startDirectory", &T::startDirectory, MaxBytes{1000}),
        field("optionAsMeta", &T::optionAsMeta),
        field("copyOnSelect", &T::copyOnSelect),
        field("suggestions", &T::suggestions),
    };
};

template <>
struct Record<WorkspaceSettings> {
    static constexpr std::string_view name = "struct WorkspaceSettings";
    static constexpr auto fields = std::tuple{
        field("restoreOnLaunch", &WorkspaceSettings::restoreOnLaunch),
        field("autoColor", &WorkspaceSettings::autoColor),
    };
};

template <>
struct Record<UpdateSettings> {
    static constexpr std::string_view name = "struct UpdateSettings";
    static constexpr auto fields = std::tuple{field("autoCheck", &UpdateSettings::autoCheck)};
};

template <>
struct Record<SidebarMetrics> {
    static constexpr std::string_view name = "struct SidebarMetrics";
    static constexpr auto fields = std::tuple{
        field("cpu", &SidebarMetrics::cpu),
        field("ram", &SidebarMetrics::ram),
        field("disk", &SidebarMetrics::disk),
        field("net", &SidebarMetrics::net),
    };
};

template <>
struct Record<ResourceSettings> {
    using R = ResourceSettings;
    static constexpr std::string_view name = "struct ResourceSettings";
    static constexpr auto fields = std::tuple{
        field("intervalMs", &R::intervalMs, OneOf{{1000, 2000, 5000}, 2000}),
        field("networkUnit", &R::networkUnit),
        field("popoutAlwaysOnTop", &R::popoutAlwaysOnTop),
        field("showInSidebar", &R::showInSidebar),
    };
};

template <>
struct Record<Settings> {
    static constexpr std::string_view name = "struct Settings";
    static constexpr auto fields = std::tuple{
        field("version", &Settings::version),       field("appearance", &Settings::appearance),
        field("window", &Settings::window),         field("terminal", &Settings::terminal),
        field("workspaces", &Settings::workspaces), field("updates", &Settings::updates),
        field("resources", &Settings::resources),
    };
};

template <class T>
concept SettingsRecord = requires {
    Record<T>::fields;
};

// Calls `visit(field)` for each field of the record, in store order.
template <class Rec, class Visit>
constexpr void for_each_field(Visit&& visit) {
    std::apply([&](const auto&... f) { (visit(f), ...); }, Record<Rec>::fields);
}

// The record's store keys, in order.
template <class Rec>
constexpr auto keys() {
    return std::apply([](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
                      Record<Rec>::fields);
}

}  // namespace korvix::settings_fields
