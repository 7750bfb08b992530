// The settings page in the whole program: Ctrl+Shift+, shows it in place of the terminals, a
// theme chosen there recolours the window at once, and the store follows.
#include <QImage>

#include "app_test_util.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"
#include "ui/panes/panes_area.h"
#include "ui/panes/split_view.h"
#include "ui/root.h"
#include "ui/settings/settings_page.h"

namespace korvix::uitest {
namespace {

// Fixture for driving the whole program's main window through real mouse events and reading back
// its colours.
class SettingsProgram : public ProgramTest {
protected:
    // Four event passes, then a flush of deferred deletes, so widgets dropped by a sync are gone
    // before `find` searches.
    void settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Returns the last match visible in the root view, or null if none is visible, so stale hidden
    // copies are skipped.
    QWidget* find(const QString& name) {
        QWidget* found = nullptr;
        for (QWidget* w : root()->findChildren<QWidget*>(name))
            if (w->isVisibleTo(root())) found = w;
        return found;
    }
    void click(const QString& name) {
        QWidget* w = find(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        // The click goes to the window handle at the widget's centre, mapped into main-window
        // coordinates, so it takes the real hit-testing path.
        QTest::mouseClick(window("main")->windowHandle(), Qt::LeftButton, {},
                          w->mapTo(window("main"), w->rect().center()));
        settle();
    }
    Root* root() { return window("main")->root(); }
    QColor page_pixel() {
        SettingsPage* page = root()->settings_page();
        // Samples 4 px in from the bottom-right corner, a spot expected to show only the page
        // background.
        return page->grab().toImage().pixelColor(page->width() - 4, page->height() - 4);
    }
};

TEST_F(SettingsProgram, ThemeChoiceRecoloursAtOnceAndIsSaved) {
    ProgramOptions o = options();
    // With the system forced light, System mode (theme:0) must resolve to light.
    o.system_is_light = [] { return true; };
    start(o);
    settle();
    EXPECT_FALSE(current_theme().is_dark) << "the system is light";
    EXPECT_FALSE(root()->settings_page()->isVisible());

    program->dispatch(Action::OpenSettings, "main");
    settle();
    ASSERT_TRUE(root()->settings_page()->isVisible());
    // In the panes area's body, in place of the terminals.
    EXPECT_TRUE(root()->panes()->isAncestorOf(root()->settings_page()));
    EXPECT_FALSE(root()->panes()->split_view()->isVisible());
    EXPECT_EQ(page_pixel(), to_qcolor(Theme::light().background));

    click("theme:2");
    EXPECT_TRUE(current_theme().is_dark);
    EXPECT_EQ(page_pixel(), to_qcolor(Theme::dark().background));
    click("theme:0");
    EXPECT_FALSE(current_theme().is_dark) << "System takes the system's appearance of the moment";
    // Dark is chosen last, so the store written to disk must end up holding Dark.
    click("theme:2");

    const auto file = data_path() / kStoreFileName;
    // The save is polled because it may land after the click; the file is re-read on each try.
    EXPECT_TRUE(wait_until(
        [&] {
            auto stored = read_store_file(file);
            return stored && stored->settings.appearance.theme == ThemeMode::Dark;
        },
        3000));
    // Dispatching the same action again toggles the page off and brings the terminals back.
    program->dispatch(Action::OpenSettings, "main");
    settle();
    EXPECT_FALSE(root()->settings_page()->isVisible());
    EXPECT_TRUE(root()->panes()->split_view()->isVisible());
}

}  // namespace
}  // namespace korvix::uitest
