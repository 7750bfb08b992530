// The settings page as a person sees it, every section in both themes: the selected navigation
// button, switches, option groups, steppers, key badges and the reset confirmation in the
// theme's colours. With KORVIX_SCREENSHOTS set to a folder, the pictures are written there.
#include <QDir>
#include <QImage>

#include "settings_test_util.h"
#include "ui/kit/option_group.h"
#include "ui/kit/qt_color.h"
#include "ui/settings/settings_parts.h"

namespace korvix::uitest {
namespace {

void expect_color(const QColor& got, const QColor& want, int tol = 2) {
    EXPECT_LE(std::abs(got.red() - want.red()), tol) << got.name().toStdString() << " vs " << want.name().toStdString();
    EXPECT_LE(std::abs(got.green() - want.green()), tol)
        << got.name().toStdString() << " vs " << want.name().toStdString();
    EXPECT_LE(std::abs(got.blue() - want.blue()), tol)
        << got.name().toStdString() << " vs " << want.name().toStdString();
}

class SettingsLook : public SettingsPageTest, public ::testing::WithParamInterface<bool> {
protected:
    bool dark() const { return GetParam(); }
    void SetUp() override {
        SettingsPageTest::SetUp();
        h.theme.system_is_light = true;
        StoreData data = testing::store_with({testing::workspace("wA", {testing::pane("a1")})});
        data.settings.appearance.theme = dark() ? ThemeMode::Dark : ThemeMode::Light;
        data.settings.terminal.font = FontChoice::Custom;
        data.settings.terminal.customFontFamily = "Iosevka Term";
        data.settings.terminal.fontSize = 13.5;
        data.settings.terminal.shell = "/usr/bin/fish";
        data.settings.resources.showInSidebar.disk = false;
        install_theme(dark() ? Theme::dark() : Theme::light());
        start(data, QSize(1000, 720));
        state->apply_settings();
    }
    QImage shot(const QString& name) {
        sync();
        // Layout requests travel up one level per turn of the event loop.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QImage img = win().host->grab().toImage();
        const QString dir = qEnvironmentVariable("KORVIX_SCREENSHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            img.save(dir + "/settings-" + name + (dark() ? "-dark.png" : "-light.png"));
        }
        return img;
    }
    QColor pixel(const QImage& img, QWidget* w, QPoint p) { return img.pixelColor(w->mapTo(win().host.get(), p)); }
    const Theme& theme() const { return current_theme(); }
};

TEST_P(SettingsLook, EverySection) {
    const char* names[] = {"appearance", "terminal", "workspaces", "resources", "updates", "shortcuts", "about"};
    for (size_t i = 0; i < kSettingsNav.size(); ++i) {
        go(kSettingsNav[i].section);
        if (kSettingsNav[i].section == SettingsSection::Updates)
            state->set_update_status(UpdateStatus::Available{"0.3.0", "notes"});
        if (kSettingsNav[i].section == SettingsSection::About) state->show_reset_confirm();
        const QImage img = shot(names[i]);

        // The selected navigation button on the hover colour; another one on the background.
        QWidget* nav = find(QString("settings-nav:%1").arg(i));
        QWidget* other = find(QString("settings-nav:%1").arg((i + 1) % kSettingsNav.size()));
        expect_color(pixel(img, nav, {3, 15}), to_qcolor(theme().hover));
        expect_color(pixel(img, other, {3, 15}), to_qcolor(theme().background));
    }
}

TEST_P(SettingsLook, ControlColours) {
    go(SettingsSection::Resources);
    QImage img = shot("resources-controls");
    // A switch on: accent pill with the accent-text knob; off: the strong border with a text knob.
    auto* on = find("sb-cpu");
    auto* off = find("sb-disk");
    ASSERT_TRUE(on && off);
    EXPECT_EQ(on->size(), QSize(36, 20));
    expect_color(pixel(img, on, {6, 10}), to_qcolor(theme().accent));
    expect_color(pixel(img, on, {26, 10}), to_qcolor(theme().accent_text));
    expect_color(pixel(img, off, {10, 10}), to_qcolor(theme().text));
    // The selected option on the hover colour inside the surface strip.
    auto* group = qobject_cast<OptionGroup*>(find("interval"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->selected(), 1u);
    expect_color(pixel(img, group->button(1), {4, 13}), to_qcolor(theme().hover));
    expect_color(pixel(img, group->button(0), {4, 13}), to_qcolor(theme().surface));
    EXPECT_EQ(group->button(1)->height(), 26);

    go(SettingsSection::Shortcuts);
    img = shot("shortcuts-badges");
    const auto badges = win().host->findChildren<Part*>("key-badge");
    ASSERT_EQ(badges.size(), 10);
    expect_color(pixel(img, badges[0], {badges[0]->width() / 2, 1}), to_qcolor(theme().surface), 40);
}

INSTANTIATE_TEST_SUITE_P(Themes, SettingsLook, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace korvix::uitest
