// The settings page's behaviour, clicked through offscreen windows: every control reaches its
// state operation and the store, sections are shared by windows, steppers stop at their bounds,
// the text fields apply on Enter or a real blur, the folder prompt, the links, reset.
#include <QKeyEvent>
#include <QScrollBar>
#include <cctype>
#include <set>

#include "settings_test_util.h"
#include "ui/kit/option_group.h"
#include "ui/settings/settings_parts.h"
#include "ui/sidebar/sidebar.h"

namespace korvix::uitest {
namespace {

using testing::pane;
using testing::store_with;
using testing::workspace;

// What a click on each control must do, written out by hand. `before` sets the state the control
// needs; `expect` changes a copy of the starting settings to what they must become.
struct ControlCase {
    const char* name;
    std::function<void(AppState&)> before;
    std::function<void(Settings&)> expect;
    std::function<void(const AppState&, const testing::Harness&)> also;
};

const std::vector<ControlCase>& control_cases() {
    static const std::vector<ControlCase> cases = {
        {"theme:0",
         [](AppState& s) { s.set_theme(ThemeMode::Dark); },
         [](Settings& x) { x.appearance.theme = ThemeMode::System; },
         {}},
        {"theme:1", {}, [](Settings& x) { x.appearance.theme = ThemeMode::Light; }, {}},
        {"theme:2", {}, [](Settings& x) { x.appearance.theme = ThemeMode::Dark; }, {}},
        {"maximized", {}, [](Settings& x) { x.window.startMaximized = false; }, {}},
        {"font:0",
         [](AppState& s) { s.set_font(FontChoice::System); },
         [](Settings& x) { x.terminal.font = FontChoice::GeistMono; },
         {}},
        {"font:1", {}, [](Settings& x) { x.terminal.font = FontChoice::System; }, {}},
        {"font:2", {}, [](Settings& x) { x.terminal.font = FontChoice::Custom; }, {}},
        {"size:0", {}, [](Settings& x) { x.terminal.fontSize = 12.0; }, {}},
        {"size:1", {}, [](Settings& x) { x.terminal.fontSize = 14.0; }, {}},
        {"height:0", {}, [](Settings& x) { x.terminal.lineHeight = 1.25 - 0.05; }, {}},
        {"height:1", {}, [](Settings& x) { x.terminal.lineHeight = 1.25 + 0.05; }, {}},
        {"cursor:0",
         [](AppState& s) { s.set_cursor_style(CursorStyle::Bar); },
         [](Settings& x) { x.terminal.cursorStyle = CursorStyle::Block; },
         {}},
        {"cursor:1", {}, [](Settings& x) { x.terminal.cursorStyle = CursorStyle::Bar; }, {}},
        {"cursor:2", {}, [](Settings& x) { x.terminal.cursorStyle = CursorStyle::Underline; }, {}},
        {"blink", {}, [](Settings& x) { x.terminal.cursorBlink = true; }, {}},
        {"scrollback:0", {}, [](Settings& x) { x.terminal.scrollback = 1000; }, {}},
        {"scrollback:1", {}, [](Settings& x) { x.terminal.scrollback = 5000; }, {}},
        {"scrollback:2",
         [](AppState& s) { s.set_scrollback(1000); },
         [](Settings& x) { x.terminal.scrollback = 10000; },
         {}},
        {"scrollback:3", {}, [](Settings& x) { x.terminal.scrollback = 50000; }, {}},
        {"scrollback:4", {}, [](Settings& x) { x.terminal.scrollback = 200000; }, {}},
        {"copy-select", {}, [](Settings& x) { x.terminal.copyOnSelect = true; }, {}},
        {"restore", {}, [](Settings& x) { x.workspaces.restoreOnLaunch = false; }, {}},
        {"auto-color", {}, [](Settings& x) { x.workspaces.autoColor = false; }, {}},
        {"interval:0",
         {},
         [](Settings& x) { x.resources.intervalMs = 1000; },
         [](const AppState&, const testing::Harness& h) { EXPECT_EQ(h.feed->interval, 1000u); }},
        {"interval:1",
         [](AppState& s) { s.set_interval_ms(5000); },
         [](Settings& x) { x.resources.intervalMs = 2000; },
         {}},
        {"interval:2",
         {},
         [](Settings& x) { x.resources.intervalMs = 5000; },
         [](const AppState&, const testing::Harness& h) { EXPECT_EQ(h.feed->interval, 5000u); }},
        {"unit:0",
         [](AppState& s) { s.set_network_unit(NetworkUnit::Bits); },
         [](Settings& x) { x.resources.networkUnit = NetworkUnit::Bytes; },
         {}},
        {"unit:1", {}, [](Settings& x) { x.resources.networkUnit = NetworkUnit::Bits; }, {}},
        {"on-top", {}, [](Settings& x) { x.resources.popoutAlwaysOnTop = false; }, {}},
        {"sb-cpu", {}, [](Settings& x) { x.resources.showInSidebar.cpu = false; }, {}},
        {"sb-ram", {}, [](Settings& x) { x.resources.showInSidebar.ram = false; }, {}},
        {"sb-disk", {}, [](Settings& x) { x.resources.showInSidebar.disk = false; }, {}},
        {"sb-net", {}, [](Settings& x) { x.resources.showInSidebar.net = false; }, {}},
        {"auto-check", {}, [](Settings& x) { x.updates.autoCheck = false; }, {}},
        {"check-now",
         {},
         {},
         [](const AppState&, const testing::Harness& h) { EXPECT_EQ(h.updater.checks, std::vector<bool>{true}); }},
        {"install-now",
         [](AppState& s) {
             s.set_available_update(UpdateInfo{"0.3.0", "notes", "https://korvix.example/setup.exe", "ab"});
             s.set_update_status(UpdateStatus::Available{"0.3.0", "notes"});
         },
         {},
         [](const AppState&, const testing::Harness& h) { ASSERT_EQ(h.updater.installs.size(), 1u); }},
        {"reset-settings", {}, {}, [](const AppState& s, const testing::Harness&) { EXPECT_TRUE(s.reset_confirm()); }},
        {"reset-yes",
         [](AppState& s) {
             s.set_theme(ThemeMode::Dark);
             s.set_sidebar_cpu(false);
             s.show_reset_confirm();
         },
         [](Settings& x) { x = Settings{}; },
         [](const AppState& s, const testing::Harness&) { EXPECT_FALSE(s.reset_confirm()); }},
        {"reset-no",
         [](AppState& s) { s.show_reset_confirm(); },
         {},
         [](const AppState& s, const testing::Harness&) { EXPECT_FALSE(s.reset_confirm()); }},
    };
    return cases;
}

// Clicks each control of the page by its object name and checks the settings, the live
// terminal and the store written once after the debounce.
class EveryControl : public SettingsPageTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(EveryControl, ReachesItsOperationAndTheStore) {
    const ControlCase& c = control_cases()[GetParam()];
    start(store_with({workspace("wA", {pane("a1")})}));
    const std::string name = c.name;
    const size_t colon = name.find(':');
    const SettingControl* control = find_setting_control(
        name.substr(0, colon), colon == std::string::npos ? -1 : std::stoi(name.substr(colon + 1)));
    ASSERT_NE(control, nullptr);
    if (c.before) c.before(*state);
    h.clock.advance(1000);  // the preparation's own save is out of the way
    go(control->section);
    const Settings start_settings = state->settings();
    const int writes = h.writer.writes;
    const int configs = h.launcher.shell("a1")->configs;

    click(QString::fromStdString(name));

    Settings want = start_settings;
    if (c.expect) c.expect(want);
    EXPECT_EQ(state->settings(), want);
    if (c.also) c.also(*state, h);
    if (!c.expect) return;  // a button that changes no setting
    // The live terminal took the new settings at once; the store follows 400 ms later.
    EXPECT_EQ(h.launcher.shell("a1")->configs, configs + 1);
    EXPECT_EQ(h.launcher.shell("a1")->settings, want.terminal);
    h.clock.advance(AppState::kSaveDelay.count() - 1);
    EXPECT_EQ(h.writer.writes, writes);
    h.clock.advance(1);
    EXPECT_EQ(h.writer.writes, writes + 1);
    ASSERT_TRUE(h.writer.last);
    EXPECT_EQ(h.writer.last->settings, want);
}

INSTANTIATE_TEST_SUITE_P(Controls, EveryControl, ::testing::Range<size_t>(0, control_cases().size()),
                         [](const auto& info) {
                             std::string n = control_cases()[info.param].name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// A control added to the page without a row above would go unclicked.
TEST(EveryControlCovered, TableNamesEveryControl) {
    std::set<std::string> covered;
    for (const ControlCase& c : control_cases()) covered.insert(c.name);
    for (const SettingControl& c : setting_controls()) EXPECT_TRUE(covered.count(c.object_name())) << c.object_name();
}

TEST_F(SettingsPageTest, SectionIsSharedByWindowsAndBackClosesOnlyItsOwnPage) {
    start();
    open_window("w2");
    EXPECT_EQ(page(0)->shown_section(), SettingsSection::Appearance);
    go(SettingsSection::Resources, 0);
    EXPECT_EQ(state->settings_section(), SettingsSection::Resources);
    for (size_t w = 0; w < 2; ++w) {
        EXPECT_EQ(page(w)->shown_section(), SettingsSection::Resources) << w;
        EXPECT_TRUE(find("settings-nav:3", w)->property("selected").toBool()) << w;
        EXPECT_FALSE(find("settings-nav:0", w)->property("selected").toBool()) << w;
        EXPECT_NE(find("sb-cpu", w), nullptr) << w;
        EXPECT_EQ(find("theme:0", w), nullptr) << w;
    }
    click("settings-back", 1);
    EXPECT_FALSE(state->settings_open("w2"));
    EXPECT_TRUE(state->settings_open("main"));
    // Reopened, the page shows the section chosen last.
    state->set_current_window("w2");
    state->toggle_settings_page();
    sync();
    EXPECT_EQ(page(1)->shown_section(), SettingsSection::Resources);
    EXPECT_EQ(h.saves_scheduled(), 0) << "sections and the page are view state";
}

TEST_F(SettingsPageTest, OutOfRangeSectionShowsAppearanceWithNothingHighlighted) {
    start();
    state->set_settings_section(static_cast<SettingsSection>(7));
    sync();
    EXPECT_EQ(page()->shown_section(), SettingsSection::Appearance);
    EXPECT_NE(find("theme:1"), nullptr);
    for (size_t i = 0; i < kSettingsNav.size(); ++i)
        EXPECT_FALSE(find(QString("settings-nav:%1").arg(i))->property("selected").toBool());
}

TEST_F(SettingsPageTest, SteppersStopAtTheirBoundsAndShowTheirValues) {
    StoreData data;
    data.settings.terminal.fontSize = 13.5;
    start(data);
    go(SettingsSection::Terminal);
    EXPECT_EQ(text_of("size-value"), "13.5 px");
    EXPECT_EQ(text_of("height-value"), "1.25");
    click("size:1");
    EXPECT_EQ(text_of("size-value"), "14.5 px");
    click("size:0");
    click("size:0");
    EXPECT_EQ(text_of("size-value"), "12.5 px");
    click("height:1");
    EXPECT_EQ(text_of("height-value"), "1.30");

    struct Bound {
        const char* button;
        double size, height;
        const char* size_text;
        const char* height_text;
    };
    for (const Bound& b :
         {Bound{"size:1", 32.0, 1.25, "32 px", "1.25"}, Bound{"size:0", 9.0, 1.25, "9 px", "1.25"},
          Bound{"height:1", 13.0, 2.0, "13 px", "2.00"}, Bound{"height:0", 13.0, 1.0, "13 px", "1.00"}}) {
        SCOPED_TRACE(b.button);
        // Walk to the bound with the steppers' own operations.
        state->reset_settings();
        while (state->settings().terminal.fontSize < b.size) state->font_size_up();
        while (state->settings().terminal.fontSize > b.size) state->font_size_down();
        while (state->settings().terminal.lineHeight < b.height - 1e-9) state->line_height_up();
        while (state->settings().terminal.lineHeight > b.height + 1e-9) state->line_height_down();
        sync();
        const int saves = h.saves_scheduled();
        click(b.button);
        EXPECT_EQ(text_of("size-value"), b.size_text);
        EXPECT_EQ(text_of("height-value"), b.height_text);
        EXPECT_EQ(h.saves_scheduled(), saves + 1) << "a click at a bound still stores";
    }
}

TEST_F(SettingsPageTest, ScrollbackOutsideTheOptionsSelectsNone) {
    StoreData data;
    data.settings.terminal.scrollback = 2000;
    start(data);
    go(SettingsSection::Terminal);
    auto* group = qobject_cast<OptionGroup*>(find("scrollback"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->selected(), std::nullopt);
    for (size_t i = 0; i < group->count(); ++i) EXPECT_FALSE(group->button(i)->property("on").toBool());
    click("scrollback:0");
    EXPECT_EQ(state->settings().terminal.scrollback, 1000u);
    EXPECT_EQ(group->selected(), 0u);
    EXPECT_TRUE(find("scrollback:0")->property("on").toBool());
}

TEST_F(SettingsPageTest, FontFamilyRowFollowsTheFontChoice) {
    StoreData data;
    data.settings.terminal.customFontFamily = "Iosevka";
    start(data);
    go(SettingsSection::Terminal);
    EXPECT_EQ(field("custom_font"), nullptr);
    click("font:2");
    TextInput* family = field("custom_font");
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->text(), "Iosevka");
    // Directly below "Font", above "Font size".
    auto y = [&](QWidget* w) { return w->mapTo(win().host.get(), QPoint(0, 0)).y(); };
    EXPECT_GT(y(family), y(find("font:2")));
    EXPECT_LT(y(family), y(find("size:0")));
    click("font:0");
    EXPECT_EQ(field("custom_font"), nullptr);
    EXPECT_EQ(state->settings().terminal.customFontFamily, "Iosevka");
}

TEST_F(SettingsPageTest, UpdatesSectionFollowsTheStatus) {
    start();
    go(SettingsSection::Updates);
    EXPECT_EQ(text_of("settings-version"), "0.2.3");
    struct Case {
        UpdateStatus status;
        const char* text;
        bool download;
    };
    const Case cases[] = {
        {UpdateStatus::NotChecked{}, "Not checked yet.", false},
        {UpdateStatus::Checking{}, "Checking\u2026", false},
        {UpdateStatus::UpToDate{}, "You are up to date.", false},
        {UpdateStatus::Available{"0.3.0", ""}, "Version 0.3.0 is available.", true},
        {UpdateStatus::Downloading{42}, "Downloading the update: 42%", false},
        {UpdateStatus::Failed{"no route to host"}, "The check did not work: no route to host", false},
    };
    for (const Case& c : cases) {
        state->set_update_status(c.status);
        sync();
        EXPECT_EQ(text_of("update-status"), QString::fromUtf8(c.text));
        EXPECT_EQ(find("install-now") != nullptr, c.download) << c.text;
        EXPECT_NE(find("check-now"), nullptr) << c.text;
    }
    // "Check now" while a check runs starts no second one.
    state->set_update_status(UpdateStatus::Checking{});
    sync();
    click("check-now");
    EXPECT_TRUE(h.updater.checks.empty());
}

// A long failure message wraps within the status control; the row's label and hint keep room to be
// read: beside the message while there is room for both, above it in a narrower window.
TEST_F(SettingsPageTest, ALongUpdateFailureWrapsBesideAReadableLabel) {
    start();
    go(SettingsSection::Updates);
    state->set_update_status(UpdateStatus::Failed{
        "could not reach https://updates.korvix.example/feeds/stable/linux-x86_64/latest.json after three "
        "attempts: the connection was refused by the server, which may be down for maintenance"});
    struct Case {
        int width;
        bool under;
    };
    // Back to the wider window: beside the label again, kept to the right edge.
    for (const Case c : {Case{1000, false}, Case{760, true}, Case{1000, false}}) {
        win().host->resize(c.width, 700);
        sync();
        // A new size climbs the nested layouts one level per round of events.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        auto* status = qobject_cast<Part*>(find("update-status"));
        ASSERT_NE(status, nullptr);
        SettingRow* row = nullptr;
        for (QWidget* w = status; w && !row; w = w->parentWidget()) row = qobject_cast<SettingRow*>(w);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->label()->text(), "Status");
        ASSERT_NE(row->hint(), nullptr);
        QFont font = QGuiApplication::font();
        font.setPixelSize(13);
        const QFontMetricsF fm(font);
        // The label shows whole and its hint keeps a readable measure.
        EXPECT_GE(row->label()->width(), fm.horizontalAdvance("Status")) << c.width;
        EXPECT_GE(row->hint()->width(), kLabelColumnMinWidth) << c.width;
        // The message wraps within the control's width, every line of it shown.
        EXPECT_LE(status->width(), 300) << c.width;
        EXPECT_GE(status->height(), 3 * static_cast<int>(fm.height())) << c.width;
        EXPECT_GE(status->height(), status->heightForWidth(status->width())) << c.width;
        QWidget* block = find("settings-block");
        const QRect in_block(status->mapTo(block, QPoint(0, 0)), status->size());
        const QRect hint(row->hint()->mapTo(block, QPoint(0, 0)), row->hint()->size());
        EXPECT_LE(in_block.right(), block->width()) << c.width;
        EXPECT_EQ(row->stacked(), c.under) << c.width;
        if (c.under) {
            // Under the hint, at the label's left edge.
            EXPECT_GT(in_block.top(), hint.bottom()) << c.width;
            EXPECT_EQ(in_block.left(), hint.left()) << c.width;
        } else {
            EXPECT_GT(in_block.left(), hint.right()) << c.width;
            EXPECT_EQ(in_block.right(), block->width() - 1) << c.width;
        }
        // The buttons stay under the message, at its side.
        QWidget* check = find("check-now");
        ASSERT_NE(check, nullptr);
        const QRect button(check->mapTo(block, QPoint(0, 0)), check->size());
        EXPECT_GT(button.top(), in_block.bottom()) << c.width;
        EXPECT_EQ(c.under ? button.left() : button.right(), c.under ? in_block.left() : in_block.right()) << c.width;
    }
}

TEST_F(SettingsPageTest, ResetKeepsWorkspacesAndItsConfirmationOutlivesThePage) {
    StoreData data = store_with({workspace("wA", {pane("a1"), pane("a2")}), workspace("wB", {pane("b1")})});
    data.settings.appearance.theme = ThemeMode::Dark;
    data.settings.resources.showInSidebar = SidebarMetrics{false, false, true, false};
    data.settings.terminal.fontSize = 20.0;
    start(data);
    const auto workspaces = state->store().workspaces;
    go(SettingsSection::About);
    click("reset-settings");
    EXPECT_NE(find("reset-confirm"), nullptr);
    EXPECT_EQ(find("reset-settings"), nullptr);

    // Leaving the page and coming back on About shows the confirmation still open.
    click("settings-back");
    state->toggle_settings_page();
    sync();
    EXPECT_NE(find("reset-yes"), nullptr);

    click("reset-yes");
    EXPECT_EQ(state->settings(), Settings{});
    EXPECT_EQ(state->store().workspaces, workspaces);
    EXPECT_EQ(h.launcher.shell("a1")->settings.fontSize, 13.0);
    EXPECT_NE(find("reset-settings"), nullptr);
    EXPECT_EQ(find("reset-confirm"), nullptr);
    h.clock.advance(AppState::kSaveDelay.count());
    ASSERT_TRUE(h.writer.last);
    EXPECT_EQ(h.writer.last->settings, Settings{});
    EXPECT_EQ(h.writer.last->workspaces, workspaces);

    click("reset-settings");
    click("reset-no");
    EXPECT_FALSE(state->reset_confirm());
    EXPECT_NE(find("reset-settings"), nullptr);
}

TEST_F(SettingsPageTest, LinksAndShowInFolderGoToTheDesktop) {
    start();
    go(SettingsSection::About);
    std::vector<std::string> want;
    for (const AboutLink& link : kAboutLinks) {
        click(QString::fromUtf8(link.id.data(), static_cast<qsizetype>(link.id.size())));
        want.emplace_back(link.url);
    }
    EXPECT_EQ(log->links, want);
    click("show-store");
    EXPECT_EQ(log->revealed_files, std::vector<std::string>{kStorePath});
    EXPECT_EQ(h.saves_scheduled(), 0);
}

// ---- Text fields ----

void key(QWidget* w, Qt::Key k) {
    QTest::keyClick(w, k);
    QCoreApplication::processEvents();
}

TEST_F(SettingsPageTest, FieldsApplyOnEnterAndOnARealBlurOnly) {
    start();
    go(SettingsSection::Terminal);
    TextInput* shell = field("shell");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->placeholder(), "Login shell");
    EXPECT_EQ(field("start_directory")->placeholder(), "Home folder");
    click(shell);
    ASSERT_EQ(win().host->focusWidget(), shell);
    QTest::keyClicks(shell, "  fish ");
    sync();
    EXPECT_EQ(state->settings().terminal.shell, "") << "typing changes nothing";
    EXPECT_EQ(h.saves_scheduled(), 0);

    // Another window becoming active is no blur.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(shell, &away);
    sync();
    EXPECT_EQ(state->settings().terminal.shell, "");

    key(shell, Qt::Key_Return);
    sync();
    EXPECT_EQ(state->settings().terminal.shell, "fish");
    EXPECT_EQ(field("shell"), shell) << "the focused field is kept while the user is in it";
    EXPECT_EQ(shell->text(), "  fish ");

    // Escape takes the typing back to the stored value and stores nothing.
    QTest::keyClicks(shell, "zsh");
    const int saves = h.saves_scheduled();
    key(shell, Qt::Key_Escape);
    sync();
    EXPECT_EQ(shell->text(), "fish");
    EXPECT_EQ(state->settings().terminal.shell, "fish");
    EXPECT_EQ(h.saves_scheduled(), saves);

    // A press on a control that takes no focus ends the typing as a blur, inside the content
    // as in the navigation; a press inside the field does not.
    QTest::keyClicks(shell, " -l");
    click(shell);
    EXPECT_EQ(win().host->focusWidget(), shell);
    click("blink");
    EXPECT_EQ(state->settings().terminal.shell, "fish -l");
    EXPECT_TRUE(state->settings().terminal.cursorBlink);
    EXPECT_NE(win().host->focusWidget(), field("shell"));
    shell = field("shell");
    click(shell);
    QTest::keyClicks(shell, " -i");
    click("settings-nav:1");
    EXPECT_EQ(state->settings().terminal.shell, "fish -l -i");
}

// Two clicks on a switch before the window redraws both write the opposite of what was drawn.
TEST_F(SettingsPageTest, SwitchClickedTwiceBeforeARedraw) {
    start();
    go(SettingsSection::Workspaces);
    QWidget* restore = find("restore");
    // Straight to the widget, with no turn of the event loop (and so no redraw) in between.
    QTest::mouseClick(restore, Qt::LeftButton);
    QTest::mouseClick(restore, Qt::LeftButton);
    EXPECT_FALSE(state->settings().workspaces.restoreOnLaunch);
    sync();
    EXPECT_FALSE(restore->property("checked").toBool());
    click(restore);
    EXPECT_TRUE(state->settings().workspaces.restoreOnLaunch);
}

TEST_F(SettingsPageTest, FieldsFollowTheStoreUnlessTheUserIsTyping) {
    StoreData data;
    data.settings.terminal.shell = "fish";
    start(data);
    go(SettingsSection::Terminal);
    TextInput* shell = field("shell");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->text(), "fish");
    // A reset while the field has no focus shows the default.
    state->reset_settings();
    sync();
    ASSERT_NE(field("shell"), nullptr);
    EXPECT_EQ(field("shell")->text(), "");
    // While it has the focus, the typed text stays.
    shell = field("shell");
    click(shell);
    QTest::keyClicks(shell, "nu");
    state->set_text_setting("shell", "bash");
    sync();
    EXPECT_EQ(field("shell"), shell);
    EXPECT_EQ(shell->text(), "nu");
    // The page closing under the user's hands (Ctrl+Shift+, while typing) stores what was
    // typed, as a blur would; the fields go.
    state->toggle_settings_page();
    sync();
    EXPECT_TRUE(win().inputs->handles().empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(state->settings().terminal.shell, "nu");
    state->toggle_settings_page();
    sync();
    ASSERT_NE(field("shell"), nullptr);
    EXPECT_EQ(field("shell")->text(), "nu");
    // The page closed: no fields anywhere.
    click("settings-back");
    EXPECT_TRUE(win().inputs->handles().empty());
}

TEST_F(SettingsPageTest, StartFolderPrompt) {
    start();
    go(SettingsSection::Terminal);
    click("choose-dir");
    ASSERT_EQ(log->prompts.size(), 1u);
    EXPECT_EQ(log->prompts[0], "Choose the folder new terminals start in");
    log->answer(std::nullopt);  // cancelled
    sync();
    EXPECT_EQ(state->settings().terminal.startDirectory, "");
    EXPECT_EQ(h.saves_scheduled(), 0);

    click("choose-dir");
    log->answer(std::string(" /srv/my projects"));  // as chosen, not trimmed
    sync();
    EXPECT_EQ(state->settings().terminal.startDirectory, " /srv/my projects");
    EXPECT_EQ(field("start_directory")->text(), " /srv/my projects");
    EXPECT_EQ(h.saves_scheduled(), 1);

    // An answer that arrives after the window is gone changes nothing.
    click("choose-dir");
    auto late = log->answer;
    windows.clear();
    late(std::string("/tmp"));
    EXPECT_EQ(state->settings().terminal.startDirectory, " /srv/my projects");
}

// ---- Layout ----

TEST_F(SettingsPageTest, NarrowAndShortWindows) {
    start({}, QSize(1000, 300));
    go(SettingsSection::Terminal);
    QWidget* column = find("settings-nav-column");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->width(), 180);
    // Taller than the window: the content scrolls, the left column stays.
    QScrollBar* bar = page()->content()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    const QPoint nav_at = find("settings-nav:1")->mapTo(win().host.get(), QPoint(0, 0));
    click("copy-select");
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(find("settings-nav:1")->mapTo(win().host.get(), QPoint(0, 0)), nav_at);
    EXPECT_TRUE(state->settings().terminal.copyOnSelect);
    // Another section starts at its top.
    go(SettingsSection::Resources);
    EXPECT_EQ(bar->value(), 0);

    win().host->resize(420, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(column->width(), 180);
    EXPECT_EQ(page()->content()->width(), std::max(0, page()->width() - 180));
    EXPECT_LT(page()->content()->width(), 200);
    // The block is at most 720 px wide and not centred.
    win().host->resize(1800, 600);
    QCoreApplication::processEvents();
    QWidget* block = find("settings-block");
    EXPECT_EQ(block->width(), 720);
    EXPECT_EQ(block->mapTo(page(), QPoint(0, 0)).x(), 180 + 32);
}

// Every control of every section, whole and inside the visible width at the width a window half a
// small laptop's screen wide leaves the page beside the sidebar, and still inside it in a narrower
// window, where a control narrower than its text wraps it instead of cutting it short; rows too
// narrow for label and control side by side put the control under the label, and every row stays
// tall enough for what it holds. Wide windows keep every row side by side. About, whose links wrap
// over a varying number of lines, is looked at in every window width from 600 to 1280 px.
TEST_F(SettingsPageTest, EveryControlFitsTheWidthOfTheWindow) {
    struct Section {
        SettingsSection section;
        std::function<void(AppState&)> before;
        QString controls;
    };
    // The controls by object name, separated by spaces.
    const std::vector<Section> sections = {
        {SettingsSection::Appearance, {}, "theme:0 theme:1 theme:2 maximized"},
        {SettingsSection::Terminal, [](AppState& s) { s.set_font(FontChoice::Custom); },
         "font:0 font:1 font:2 setting-input:custom_font size:0 size:1 height:0 height:1 cursor:0 cursor:1 cursor:2 "
         "blink scrollback:0 scrollback:1 scrollback:2 scrollback:3 scrollback:4 setting-input:shell "
         "setting-input:start_directory choose-dir copy-select"},
        {SettingsSection::Workspaces, {}, "restore auto-color"},
        {SettingsSection::Resources,
         {},
         "interval:0 interval:1 interval:2 unit:0 unit:1 on-top sb-cpu sb-ram sb-disk sb-net"},
        {SettingsSection::Updates,
         [](AppState& s) {
             s.set_update_status(UpdateStatus::Available{"0.3.0", "notes"});
         },
         "auto-check settings-version update-status check-now install-now"},
        {SettingsSection::Shortcuts, {}, "key-badge"},
        {SettingsSection::About, {}, "l-web l-mail l-linkedin l-instagram l-git l-rate show-store reset-settings"},
        {SettingsSection::About, [](AppState& s) { s.show_reset_confirm(); }, "reset-yes reset-no"},
    };
    struct Width {
        int window;
        bool whole;  // every control at its full size, none narrowed
    };
    const std::vector<Width> usual = {{834, true}, {600, false}, {1280, true}};
    std::vector<Width> every = usual;
    for (int w = 601; w < 1280; ++w)
        if (w != 834) every.push_back({w, w > 834});
    start({}, QSize(834, 700));
    ASSERT_TRUE(win().host->sidebar()->isVisible());
    ASSERT_EQ(win().host->sidebar()->width(), 240);
    for (const Section& sec : sections) {
        if (sec.before) sec.before(*state);
        go(sec.section);
        for (const Width width : sec.section == SettingsSection::About ? every : usual) {
            win().host->resize(width.window, 700);
            sync();
            // A new size climbs the nested layouts one level per round of events.
            for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
            const std::string where =
                "section " + std::to_string(static_cast<int>(sec.section)) + " at " + std::to_string(width.window);
            QWidget* viewport = page()->content()->viewport();
            QWidget* block = find("settings-block");
            ASSERT_NE(block, nullptr);
            // Nothing needs sideways scrolling: the content is as wide as what shows of it.
            EXPECT_EQ(page()->content()->widget()->width(), viewport->width()) << where;
            const QRect content_rect(QPoint(0, 0), page()->content()->widget()->size());
            const QWidget* content = page()->content()->widget();
            for (const QString& name : sec.controls.split(' ')) {
                QList<QWidget*> found;
                for (QWidget* w : win().host->findChildren<QWidget*>(name))
                    if (w->isVisibleTo(win().host.get())) found.push_back(w);
                ASSERT_FALSE(found.isEmpty()) << name.toStdString() << " " << where;
                for (QWidget* w : found) {
                    const std::string what = name.toStdString() + " " + where;
                    const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
                    EXPECT_GE(r.left(), 0) << what;
                    EXPECT_LE(r.right(), viewport->width() - 1) << what;
                    // Reachable by scrolling down: within the content, which the scroll bar covers.
                    EXPECT_TRUE(content_rect.contains(QRect(w->mapTo(content, QPoint(0, 0)), w->size()))) << what;
                    const int hint = w->sizeHint().width();
                    EXPECT_GE(w->width(), width.whole ? hint : std::min(hint, block->width())) << what;
                    // A text narrower than its one line is wrapped within a height that holds it, not elided.
                    const auto* part = qobject_cast<const Part*>(w);
                    if (part && !part->text().isEmpty() && w->width() < hint) {
                        EXPECT_TRUE(w->hasHeightForWidth()) << what << ": its text is cut short";
                        EXPECT_GE(w->height(), w->heightForWidth(w->width())) << what;
                    }
                    SettingRow* row = nullptr;
                    for (QWidget* p = w; p && !row; p = p->parentWidget()) row = qobject_cast<SettingRow*>(p);
                    if (!row) continue;  // the links are a row of their own
                    // The row holds its control, clear of its label and hint, which keep a readable width.
                    const QRect in_row(w->mapTo(row, QPoint(0, 0)), w->size());
                    EXPECT_TRUE(row->rect().contains(in_row)) << what;
                    for (QWidget* text : {static_cast<QWidget*>(row->label()), static_cast<QWidget*>(row->hint())}) {
                        if (!text) continue;
                        EXPECT_FALSE(QRect(text->mapTo(row, QPoint(0, 0)), text->size()).intersects(in_row)) << what;
                        const int readable = std::min({text->sizeHint().width(), kLabelColumnMinWidth, row->width()});
                        EXPECT_GE(text->width(), readable) << what;
                    }
                    if (width.window == 1280) {
                        EXPECT_FALSE(row->stacked()) << what;
                        EXPECT_EQ(row->control()->mapTo(row, QPoint(row->control()->width(), 0)).x(), row->width())
                            << what;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace korvix::uitest
