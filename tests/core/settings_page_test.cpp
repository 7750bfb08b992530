// The settings page as data: navigation, the control table, the sections' rows, value texts,
// the field rule and what "Show in folder" shows.
#include "viewmodel/settings_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "state_fakes.h"

namespace korvix::testing {
namespace {

TEST(SettingsNav, OutOfRangeSectionShowsAppearanceAndHighlightsNothing) {
    for (size_t row = 0; row < kSettingsNav.size(); ++row) {
        const SettingsSection s = kSettingsNav[row].section;
        EXPECT_EQ(static_cast<size_t>(s), row) << "rows are in section order";
        EXPECT_EQ(shown_settings_section(s), s);
        for (size_t other = 0; other < kSettingsNav.size(); ++other)
            EXPECT_EQ(settings_nav_selected(other, s), other == row);
    }
    const auto bad = static_cast<SettingsSection>(9);
    EXPECT_EQ(shown_settings_section(bad), SettingsSection::Appearance);
    for (size_t row = 0; row < kSettingsNav.size(); ++row) EXPECT_FALSE(settings_nav_selected(row, bad));
    EXPECT_EQ(settings_section_groups(bad).data(), settings_section_groups(SettingsSection::Appearance).data());
}

TEST(SettingControls, IdsAreUniqueAndEveryRowFindsItsControls) {
    std::set<std::string> names;
    for (const SettingControl& c : setting_controls()) {
        EXPECT_TRUE(names.insert(c.object_name()).second) << c.object_name();
        const bool has_value = c.kind == SettingControlKind::Switch || c.kind == SettingControlKind::Option;
        EXPECT_EQ(c.shown != nullptr, has_value) << c.object_name();
        EXPECT_NE(c.run, nullptr) << c.object_name();
    }
    // Each switch, option group and stepper row names controls of its own section; options and
    // steppers are numbered from 0 without gaps.
    for (const SettingsNavItem& nav : kSettingsNav) {
        for (const SettingGroupSpec& group : settings_section_groups(nav.section)) {
            for (const SettingRowSpec& row : group.rows) {
                if (row.kind == SettingRowKind::Switch) {
                    const SettingControl* c = find_setting_control(row.key);
                    ASSERT_NE(c, nullptr) << row.key;
                    EXPECT_EQ(c->section, nav.section) << row.key;
                    EXPECT_EQ(c->kind, SettingControlKind::Switch) << row.key;
                }
                if (row.kind == SettingRowKind::Options || row.kind == SettingRowKind::Stepper) {
                    int n = 0;
                    while (const SettingControl* c = find_setting_control(row.key, n)) {
                        EXPECT_EQ(c->section, nav.section) << row.key;
                        ++n;
                    }
                    EXPECT_GE(n, 2) << row.key;
                    if (row.kind == SettingRowKind::Stepper) {
                        EXPECT_EQ(n, 2) << row.key;
                    }
                }
            }
        }
    }
    EXPECT_EQ(find_setting_control("theme", 3), nullptr);
    EXPECT_EQ(find_setting_control("theme"), nullptr);
    EXPECT_EQ(find_setting_control("theme", 1)->object_name(), "theme:1");
}

// Exactly one option of a group is selected for every value that normalisation lets through,
// and the cursor options are shown Block, Bar, Underline.
TEST(SettingControls, OptionSelection) {
    auto selected = [](std::string_view group, const Settings& s) {
        std::vector<std::string> on;
        for (const SettingControl& c : setting_controls())
            if (c.name == group && c.shown(s)) on.emplace_back(c.label);
        return on;
    };
    Settings s;
    EXPECT_EQ(selected("theme", s), std::vector<std::string>{"System"});
    EXPECT_EQ(selected("interval", s), std::vector<std::string>{"2 s"});
    EXPECT_EQ(selected("unit", s), std::vector<std::string>{"Bytes/s"});
    EXPECT_EQ(selected("font", s), std::vector<std::string>{"Geist Mono"});
    EXPECT_EQ(selected("cursor", s), std::vector<std::string>{"Block"});
    EXPECT_EQ(selected("scrollback", s), std::vector<std::string>{"10k"});
    EXPECT_EQ(find_setting_control("cursor", 0)->label, "Block");
    EXPECT_EQ(find_setting_control("cursor", 1)->label, "Bar");
    EXPECT_EQ(find_setting_control("cursor", 2)->label, "Underline");

    s.terminal.scrollback = 2000;  // a hand-edited store
    EXPECT_TRUE(selected("scrollback", s).empty());
    EXPECT_EQ(scrollback_option(2000), std::nullopt);
    EXPECT_EQ(scrollback_option(200000), 4u);
    s.terminal.cursorStyle = CursorStyle::Underline;
    EXPECT_EQ(selected("cursor", s), std::vector<std::string>{"Underline"});
}

// Every option the page offers is a value the settings table lets through: chosen, it stays
// chosen after normalisation, so no option is one the store would change back.
TEST(SettingControls, EveryOptionSurvivesNormalisation) {
    for (const SettingControl& c : setting_controls()) {
        if (c.kind != SettingControlKind::Option) continue;
        Harness h;
        AppState& s = h.make();
        c.run(s, s.settings());
        EXPECT_TRUE(c.shown(s.settings())) << c.object_name();
    }
}

// A switch writes the opposite of what the page was drawn with, not of the state now: two
// clicks before a redraw leave the setting where the first one put it.
TEST(SettingControls, SwitchWritesOppositeOfDrawnValue) {
    Harness h;
    AppState& s = h.make();
    const Settings drawn = s.settings();
    const SettingControl* blink = find_setting_control("blink");
    ASSERT_NE(blink, nullptr);
    blink->run(s, drawn);
    blink->run(s, drawn);
    EXPECT_TRUE(s.settings().terminal.cursorBlink);
    EXPECT_EQ(h.saves_scheduled(), 2);
}

TEST(SettingControls, ResetYesClosesTheConfirmationAndKeepsWorkspaces) {
    Harness h;
    AppState& s = h.make(store_with({workspace("wA", {pane("a1"), pane("a2")})}));
    s.set_theme(ThemeMode::Dark);
    s.set_sidebar_net(false);
    s.font_size_up();
    find_setting_control("reset-settings")->run(s, s.settings());
    EXPECT_TRUE(s.reset_confirm());
    const auto workspaces = s.store().workspaces;
    find_setting_control("reset-yes")->run(s, s.settings());
    EXPECT_FALSE(s.reset_confirm());
    EXPECT_EQ(s.settings(), Settings{});
    EXPECT_EQ(s.store().workspaces, workspaces);
    EXPECT_EQ(h.launcher.shell("a1")->settings.fontSize, 13.0);
    h.clock.advance(AppState::kSaveDelay.count());
    ASSERT_TRUE(h.writer.last);
    EXPECT_EQ(h.writer.last->settings, Settings{});
    EXPECT_EQ(h.writer.last->workspaces, workspaces);
}

TEST(SettingsSections, TerminalRowsAndTheFontFamilyRow) {
    const auto groups = settings_section_groups(SettingsSection::Terminal);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].title, "Text");
    EXPECT_EQ(groups[1].intro, "Applies to terminals you open next.");
    std::vector<std::string_view> labels;
    for (const SettingRowSpec& r : groups[0].rows) labels.push_back(r.label);
    EXPECT_EQ(labels, (std::vector<std::string_view>{"Font", "Font family", "Font size", "Line height", "Cursor",
                                                     "Blinking cursor", "Scrollback"}));
    const SettingRowSpec& family = groups[0].rows[1];
    Settings s;
    for (FontChoice f : {FontChoice::GeistMono, FontChoice::System, FontChoice::Custom}) {
        s.terminal.font = f;
        EXPECT_EQ(setting_row_shown(family, s), f == FontChoice::Custom);
        EXPECT_TRUE(setting_row_shown(groups[0].rows[0], s));
    }
    const auto shortcuts = settings_section_groups(SettingsSection::Shortcuts);
    ASSERT_EQ(shortcuts[0].rows.size(), kShortcutRows.size());
    EXPECT_EQ(shortcuts[0].rows[4].label, "Settings");
    EXPECT_EQ(shortcuts[0].rows[4].key, "Ctrl+Shift+,");
}

TEST(SettingsTexts, StepperValues) {
    struct Case {
        double size, height;
        const char* size_text;
        const char* height_text;
    };
    const Case cases[] = {
        {13.0, 1.25, "13 px", "1.25"},
        {13.5, 1.3, "13.5 px", "1.30"},
        {9.0, 1.0, "9 px", "1.00"},
        {32.0, 2.0, "32 px", "2.00"},
        {12.5, 1.0999999999999999, "12.5 px", "1.10"},
        {14.5, 1.0499999999999998, "14.5 px", "1.05"},
    };
    for (const Case& c : cases) {
        Settings s;
        s.terminal.fontSize = c.size;
        s.terminal.lineHeight = c.height;
        EXPECT_EQ(stepper_value_text("size", s), c.size_text);
        EXPECT_EQ(stepper_value_text("height", s), c.height_text);
    }
    // Five steps down from 1.25 are double sums; the text still reads in hundredths.
    Harness h;
    AppState& st = h.make();
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        st.line_height_down();
        seen.push_back(line_height_text(st.settings().terminal.lineHeight));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1.20", "1.15", "1.10", "1.05", "1.00"}));
}

TEST(SettingsTexts, UpdateStatusLines) {
    struct Case {
        UpdateStatus status;
        const char* text;
        bool install;
    };
    const Case cases[] = {
        {UpdateStatus::NotChecked{}, "Not checked yet.", false},
        {UpdateStatus::Checking{}, "Checking\u2026", false},
        {UpdateStatus::UpToDate{}, "You are up to date.", false},
        {UpdateStatus::Available{"0.3.0", "notes"}, "Version 0.3.0 is available.", true},
        {UpdateStatus::Downloading{0}, "Downloading the update: 0%", false},
        {UpdateStatus::Downloading{100}, "Downloading the update: 100%", false},
        {UpdateStatus::Failed{"could not reach the feed: timeout"},
         "The check did not work: could not reach the feed: timeout", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(update_status_text(c.status), c.text);
        EXPECT_EQ(offers_install(c.status), c.install) << c.text;
    }
    EXPECT_EQ(settings_version_text(), "0.2.3");
    EXPECT_EQ(about_version_text(), "Version 0.2.3");
}

TEST(SettingsTexts, AboutLinksAreFixedWebOrMailAddresses) {
    std::set<std::string_view> ids, urls;
    for (const AboutLink& link : kAboutLinks) {
        EXPECT_TRUE(ids.insert(link.id).second);
        EXPECT_TRUE(urls.insert(link.url).second) << link.url;
        const bool web = link.url.starts_with("https://");
        const bool mail = link.id == "l-mail" && link.url.starts_with("mailto:");
        EXPECT_TRUE(web || mail) << link.url;
        // No guessed address on a third party's site: every host is in the reserved domain.
        const std::string_view rest = link.url.substr(link.url.find(web ? "//" : ":") + (web ? 2 : 1));
        std::string_view host = web ? rest.substr(0, rest.find('/')) : rest.substr(rest.find('@') + 1);
        EXPECT_TRUE(host == "korvix.example" || host.ends_with(".korvix.example")) << link.url;
    }
    EXPECT_EQ(kAboutLinks[5].label, "Rate korvix on Google \u2605\u2605\u2605\u2605\u2605");
}

// A field stays while it shows the stored value or while the user is in it; otherwise it is
// made again from the stored value. Fields exist only for the Terminal section.
TEST(SettingFields, KeepRule) {
    Settings s;
    s.terminal.shell = "fish";
    s.terminal.startDirectory = "/srv";
    s.terminal.customFontFamily = "Iosevka";
    EXPECT_EQ(setting_field_value(s, "shell"), "fish");
    EXPECT_EQ(setting_field_value(s, "start_directory"), "/srv");
    EXPECT_EQ(setting_field_value(s, "custom_font"), "Iosevka");
    EXPECT_EQ(setting_field_value(s, "anything"), "Iosevka");

    EXPECT_TRUE(keeps_setting_field("fish", false, s, "shell"));
    EXPECT_FALSE(keeps_setting_field("fis", false, s, "shell"));
    EXPECT_TRUE(keeps_setting_field("fis", true, s, "shell"));

    EXPECT_TRUE(wants_setting_fields(true, SettingsSection::Terminal));
    EXPECT_FALSE(wants_setting_fields(false, SettingsSection::Terminal));
    EXPECT_FALSE(wants_setting_fields(true, SettingsSection::Appearance));
}

// The system's own form of a path written here with "/": "C:\\a\\b" on Windows for "/a/b".
std::string native(std::string_view posix) {
#ifdef _WIN32
    std::string out = posix.empty() || posix[0] != '/' ? std::string(posix) : "C:" + std::string(posix);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
#else
    return std::string(posix);
#endif
}

TEST(ShowInFolder, RevealTargets) {
    struct Case {
        const char* name;
        std::string path;
        std::map<std::string, PathKind> fs;
        std::optional<RevealTarget> want;
    };
    const std::string store = native("/c/korvix/korvix-native.json"), folder = native("/c/korvix");
    const Case cases[] = {
        {"file", store, {{store, PathKind::File}, {folder, PathKind::Folder}}, RevealTarget{store, true}},
        {"no store yet", store, {{folder, PathKind::Folder}}, RevealTarget{folder, false}},
        {"no folder either", store, {}, std::nullopt},
        {"parent is a file", store, {{folder, PathKind::File}}, std::nullopt},
        {"relative",
         native("korvix/korvix-native.json"),
         {{native("korvix/korvix-native.json"), PathKind::File}, {native("korvix"), PathKind::Folder}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        auto kind_of = [&](const std::string& p) {
            auto it = c.fs.find(p);
            return it == c.fs.end() ? PathKind::Missing : it->second;
        };
        EXPECT_EQ(store_reveal_target(c.path, kind_of), c.want) << c.name;
    }
    EXPECT_EQ(parent_folder(native("/a/b/c.json")), native("/a/b"));
    EXPECT_EQ(parent_folder(native("/a/b/")), native("/a"));
    EXPECT_EQ(parent_folder(native("/")), "");
    EXPECT_EQ(parent_folder(native("a/b")), "");
}

}  // namespace
}  // namespace korvix::testing
