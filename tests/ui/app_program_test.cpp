// Start-up, the windows it opens, the commands, the menus and the ways of quitting.
#include <sys/stat.h>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <csignal>
#include <fstream>

#include "app_test_util.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"
#include "ui/menus.h"

namespace korvix::uitest {
namespace {

QRect rect_of(const WindowBounds& b) {
    return QRect(static_cast<int>(b.x), static_cast<int>(b.y), static_cast<int>(b.width), static_cast<int>(b.height));
}

// The offscreen platform nudges a window whose frame would start left of or above the screen by
// its 2 px frame margin; a real window system receives the rectangle as asked.
void expect_near(const QRect& got, const QRect& want) {
    EXPECT_EQ(got.size(), want.size());
    EXPECT_LE(std::abs(got.x() - want.x()), 2) << got.x() << " vs " << want.x();
    EXPECT_LE(std::abs(got.y() - want.y()), 2) << got.y() << " vs " << want.y();
}

QRect default_rect() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred in floating point, then rounded as the window system receives it.
    return QRect(static_cast<int>(std::lround(screen.x() + screen.width() / 2.0 - 640)),
                 static_cast<int>(std::lround(screen.y() + screen.height() / 2.0 - 400)), 1280, 800);
}

TEST_F(ProgramTest, FailingFontIsOneLineAndStartUpGoesOn) {
    StoreData data;
    data.settings.appearance.theme = ThemeMode::Light;
    write_store(data);
    ProgramOptions o = options();
    o.register_fonts = [] { return Result<void>(Error("no glyphs").context("GeistMono-Bold.ttf")); };
    o.system_is_light = [] { return false; };
    start(std::move(o));

    // The font line comes first, before the state existed and started its terminal.
    ASSERT_FALSE(errors.lines.empty());
    EXPECT_EQ(errors.lines.front(), "could not load the bundled font: GeistMono-Bold.ttf: no glyphs");
    EXPECT_EQ(std::count_if(errors.lines.begin(), errors.lines.end(),
                            [](const std::string& l) { return l.rfind("could not load the bundled font", 0) == 0; }),
              1);
    // The theme came from the stored setting, the first workspace and its terminal exist, and the
    // one window is open with its bindings and menus.
    EXPECT_FALSE(current_theme().is_dark);
    ASSERT_NE(program->state(), nullptr);
    EXPECT_EQ(shells->started.size(), 1u);
    EXPECT_TRUE(program->key_bindings_installed());
    EXPECT_TRUE(program->menu_bar_installed());
    EXPECT_EQ(program->opened(), std::vector<std::string>{"main"});
    ASSERT_NE(window("main"), nullptr);
    EXPECT_TRUE(window("main")->isVisible());
    EXPECT_EQ(state().open_windows(), std::vector<std::string>{"main"});
}

// A FIFO in the store's place would block a read for good: the program starts from the defaults,
// says why in one line, and leaves the FIFO alone.
TEST_F(ProgramTest, StoreThatIsAFifoDoesNotHoldUpTheStart) {
    const std::filesystem::path fifo = data_path() / kStoreFileName;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    start();
    ASSERT_NE(window("main"), nullptr);
    EXPECT_EQ(errors.lines,
              std::vector<std::string>{"could not load " + fifo.string() +
                                       ": not a regular file; starting from the defaults and leaving it in place"});
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
    EXPECT_EQ(state().store().workspaces->workspaces.size(), 1u);
}

// A damaged store (here one wrongly typed member) starts the program from the defaults, so every
// workspace seems gone: one line says which file was set aside, where and why.
TEST_F(ProgramTest, DamagedStoreIsOneLineNamingBothFiles) {
    const std::filesystem::path store = data_path() / kStoreFileName;
    const std::string text =
        R"({"workspaces": {"workspaces": [{"id": "w1", "name": "Work", "panes": [{"id": "p1", "color": 5}]}]}})";
    std::ofstream(store, std::ios::binary) << text;
    start();
    ASSERT_NE(window("main"), nullptr);
    ASSERT_EQ(errors.lines.size(), 1u) << ::testing::PrintToString(errors.lines);
    const std::string& line = errors.lines[0];
    EXPECT_EQ(line.rfind("could not load " + store.string() + ": ", 0), 0u) << line;
    EXPECT_NE(line.find("expected a colour name"), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("; starting from the defaults and setting it aside as " +
                               (data_path() / kStoreBrokenName).string()))
        << line;
    std::ifstream in(data_path() / kStoreBrokenName, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    EXPECT_EQ(state().store().workspaces->workspaces.size(), 1u);
}

TEST_F(ProgramTest, SystemThemeFollowsTheDesktop) {
    for (bool light : {true, false}) {
        program.reset();
        ProgramOptions o = options();
        o.system_is_light = [light] { return light; };
        start(std::move(o));
        EXPECT_EQ(current_theme().is_dark, !light);
    }
}

TEST_F(ProgramTest, FailingTerminalIsReportedAndThePaneStays) {
    ProgramOptions o = options();
    o.start_terminal = nullptr;  // the build without terminals
    start(std::move(o));
    ASSERT_EQ(errors.lines.size(), 1u) << ::testing::PrintToString(errors.lines);
    EXPECT_EQ(errors.lines[0].rfind("could not start a shell for ", 0), 0u) << errors.lines[0];
    EXPECT_NE(errors.lines[0].find("terminals are not available in this build"), std::string::npos);
    const Workspace* ws = state().active_workspace("main");
    ASSERT_NE(ws, nullptr);
    EXPECT_EQ(ws->panes.size(), 1u);
}

TEST_F(ProgramTest, StoredWindowsOpenInOrderAtTheirRectangles) {
    StoreData data;
    PersistedWorkspaces pw;
    pw.workspaces.push_back(workspace("wa", "Three", "w3", {pane("p1")}));
    pw.workspaces.push_back(workspace("wb", "Main", "main", {pane("p2")}));
    pw.workspaces.push_back(workspace("wc", "Two", "w2", {pane("p3")}));
    data.workspaces = pw;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const WindowBounds main_bounds{static_cast<double>(screen.x() + 40), static_cast<double>(screen.y() + 30), 500, 360,
                                   false};
    data.windowBounds["main"] = main_bounds;
    // Far off every display: replaced by the default rectangle.
    data.windowBounds["w3"] = WindowBounds{static_cast<double>(screen.right() + 5000), 100, 500, 360, false};
    write_store(data);
    start();

    EXPECT_EQ(program->opened(), (std::vector<std::string>{"main", "w2", "w3"}));
    EXPECT_EQ(state().open_windows(), (std::vector<std::string>{"main", "w2", "w3"}));
    ASSERT_TRUE(window("main") && window("w2") && window("w3"));
    EXPECT_EQ(window("main")->geometry(), rect_of(main_bounds));
    expect_near(window("w2")->geometry(), default_rect());
    expect_near(window("w3")->geometry(), default_rect());
    // Each window shows its own workspace.
    QTest::qWait(1);
    EXPECT_EQ(window("w3")->root()->last_title(), "Three");
    EXPECT_EQ(window("main")->root()->last_title(), "Main");
}

TEST_F(ProgramTest, MenuBarHasTheFourMenusInEveryWindow) {
    start();
    program->dispatch(Action::NewWindow, "main");
    for (const char* id : {"main", "w2"}) {
        ASSERT_NE(window(id), nullptr) << id;
        QMenuBar* bar = window(id)->menuBar();
        EXPECT_FALSE(bar->isNativeMenuBar());
        std::vector<MenuModel> seen;
        for (QAction* top : bar->actions()) {
            MenuModel m;
            m.title = top->text().toStdString();
            for (QAction* a : top->menu()->actions()) {
                if (a->isSeparator()) {
                    m.entries.push_back({});
                    continue;
                }
                m.entries.push_back({action_from_name(a->objectName().toStdString())});
                ASSERT_TRUE(m.entries.back().action) << a->objectName().toStdString();
                // The label; a key follows it after a tab (see app_menus_test.cpp).
                EXPECT_EQ(a->text().section(QLatin1Char('\t'), 0, 0), action_label(*m.entries.back().action));
            }
            seen.push_back(m);
        }
        ASSERT_EQ(seen.size(), 4u);
        const auto& model = menu_bar_model();
        for (size_t i = 0; i < model.size(); ++i) {
            EXPECT_EQ(seen[i].title, model[i].title);
            ASSERT_EQ(seen[i].entries.size(), model[i].entries.size()) << model[i].title;
            for (size_t k = 0; k < model[i].entries.size(); ++k)
                EXPECT_EQ(seen[i].entries[k].action, model[i].entries[k].action) << model[i].title << " " << k;
        }
    }
    EXPECT_EQ(action_label(Action::OpenSettings), QString::fromUtf8("Settings\u2026"));
}

// A drop-down menu is drawn as a card: a surface of its own between the background and the text,
// framed by a border, so the terminal text behind it never runs into its items.
TEST_F(ProgramTest, MenusStandApartFromWhatIsBehindThem) {
    auto near = [](const QColor& got, const QColor& want) {
        return std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2 &&
               std::abs(got.blue() - want.blue()) <= 2;
    };
    for (bool light : {false, true}) {
        program.reset();
        ProgramOptions o = options();
        o.system_is_light = [light] { return light; };
        start(std::move(o));
        const Theme& t = current_theme();
        auto* menu = window("main")->menuBar()->findChild<QMenu*>("menu-Shell");
        ASSERT_NE(menu, nullptr);
        menu->popup(window("main")->mapToGlobal(QPoint(20, 40)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QImage img = menu->grab().toImage();
        menu->hide();
        ASSERT_GT(img.width(), 40);
        ASSERT_GT(img.height(), 40);
        const QColor surface = to_qcolor(mix_colors(t.background, t.text, 0.07f));
        const QColor line = to_qcolor(t.border_strong);
        const double a = line.alphaF();
        auto over = [a](int fg, int bg) { return static_cast<int>(std::lround(fg * a + bg * (1.0 - a))); };
        const QColor border(over(line.red(), surface.red()), over(line.green(), surface.green()),
                            over(line.blue(), surface.blue()));
        // The right end of the first row holds neither text nor a shortcut.
        const QColor inside = img.pixelColor(img.width() - 4, 3);
        EXPECT_TRUE(near(inside, surface)) << light << " " << inside.name().toStdString();
        EXPECT_FALSE(near(inside, to_qcolor(t.background))) << light;
        for (const QPoint p : {QPoint(0, img.height() / 2), QPoint(img.width() - 1, img.height() / 2),
                               QPoint(img.width() / 2, 0), QPoint(img.width() / 2, img.height() - 1)}) {
            const QColor got = img.pixelColor(p);
            EXPECT_TRUE(near(got, border)) << light << " at " << p.x() << "," << p.y() << " "
                                           << got.name().toStdString() << " vs " << border.name().toStdString();
        }
    }
}

// The menu bar takes the theme's colours the moment a theme is chosen, in every open window and in
// a window opened later, as a window that starts in that theme has them.
TEST_F(ProgramTest, MenuBarFollowsAThemeChosenLater) {
    ProgramOptions o = options();
    o.system_is_light = [] { return true; };
    start(std::move(o));
    program->dispatch(Action::NewWindow, "main");
    settle();
    auto expect_bar_in_theme = [this](const char* id, const char* when) {
        const Theme& t = current_theme();
        const QColor panel = to_qcolor(mix_colors(t.background, t.text, 0.07f));
        ASSERT_NE(window(id), nullptr) << id;
        QMenuBar* bar = window(id)->menuBar();
        EXPECT_EQ(bar->palette().color(QPalette::Window), panel) << id << " " << when;
        EXPECT_EQ(bar->palette().color(QPalette::ButtonText), to_qcolor(t.text)) << id << " " << when;
        // Past the last menu title the bar is bare: its background is the panel colour.
        const QImage img = bar->grab().toImage();
        const QColor got = img.pixelColor(img.width() - 10, img.height() / 2);
        EXPECT_LE(std::abs(got.red() - panel.red()) + std::abs(got.green() - panel.green()) +
                      std::abs(got.blue() - panel.blue()),
                  12)
            << id << " " << when << " " << got.name().toStdString() << " vs " << panel.name().toStdString();
    };
    for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light, ThemeMode::Dark}) {
        state().set_theme(mode);
        ASSERT_EQ(current_theme().is_dark, mode == ThemeMode::Dark);
        // Not left to the windows' next refresh.
        for (const char* id : {"main", "w2"}) expect_bar_in_theme(id, "at once");
        settle();
        for (const char* id : {"main", "w2"}) expect_bar_in_theme(id, "after a refresh");
    }
    program->dispatch(Action::NewWindow, "main");
    expect_bar_in_theme("w3", "new window");
}

TEST_F(ProgramTest, MenuItemsRunTheirCommands) {
    start();
    MainWindow* w = window("main");
    ASSERT_NE(w, nullptr);
    const size_t before = state().store().workspaces->workspaces.size();
    w->actions().get(Action::NewWorkspace)->trigger();
    EXPECT_EQ(state().store().workspaces->workspaces.size(), before + 1);
    w->actions().get(Action::ToggleSidebar)->trigger();
    EXPECT_TRUE(state().sidebar_hidden("main"));
    w->actions().get(Action::OpenSettings)->trigger();
    EXPECT_TRUE(state().settings_open("main"));
    // The pop-outs reach the pop-out opener, each with its kind.
    for (Action a : {Action::PopOutSummary, Action::PopOutCpu, Action::PopOutCpuRam, Action::PopOutRam,
                     Action::PopOutDisk, Action::PopOutNet, Action::PopOutProcesses})
        w->actions().get(a)->trigger();
    EXPECT_EQ(popouts,
              (std::vector<MonitorKind>{MonitorKind::Summary, MonitorKind::Cpu, MonitorKind::CpuRam, MonitorKind::Ram,
                                        MonitorKind::Disk, MonitorKind::Net, MonitorKind::Processes}));
    EXPECT_EQ(quit_requests, 0);
}

TEST_F(ProgramTest, CloseTerminalClosesTheActivePaneOfThatWindow) {
    StoreData data;
    PersistedWorkspaces pw;
    pw.workspaces.push_back(workspace("wa", "A", "main", {pane("pa1"), pane("pa2")}));
    pw.workspaces.push_back(workspace("wb", "B", "w2", {pane("pb1"), pane("pb2")}));
    data.workspaces = pw;
    write_store(data);
    start();
    state().set_current_window("main");
    window("w2")->actions().get(Action::CloseTerminal)->trigger();
    EXPECT_EQ(state().current_window(), "w2");
    EXPECT_EQ(state().find_workspace("wb")->panes.size(), 1u);
    EXPECT_EQ(state().find_workspace("wa")->panes.size(), 2u);
    EXPECT_EQ(shells->killed, std::vector<std::string>{"pb1"});
}

TEST_F(ProgramTest, NewWindowReusesTheFirstFreeId) {
    start();
    program->dispatch(Action::NewWindow, "main");
    program->dispatch(Action::NewWindow, "main");
    EXPECT_EQ(state().open_windows(), (std::vector<std::string>{"main", "w2", "w3"}));
    ASSERT_NE(window("w3"), nullptr);
    EXPECT_EQ(state().active_workspace("w3")->name, "Workspace 3");
    window("w2")->close();
    EXPECT_EQ(window("w2"), nullptr);
    program->dispatch(Action::NewWindow, "w3");
    EXPECT_EQ(state().open_windows(), (std::vector<std::string>{"main", "w3", "w2"}));
    ASSERT_NE(window("w2"), nullptr);
    EXPECT_TRUE(window("w2")->isVisible());
}

TEST_F(ProgramTest, ClosingOneOfTwoWindowsMovesItsWorkspacesAndTheLastQuits) {
    start();
    program->dispatch(Action::NewWindow, "main");
    const std::string moved = *state().active_workspace_id("w2");
    window("w2")->close();
    EXPECT_EQ(state().find_workspace(moved)->windowId, "main");
    EXPECT_EQ(quit_requests, 0);
    EXPECT_FALSE(state().quitting());

    window("main")->close();
    EXPECT_EQ(quit_requests, 1);
    EXPECT_TRUE(state().quitting());
    EXPECT_TRUE(state().open_windows().empty());
    // Nothing moves on the way out: both workspaces still belong to "main".
    for (const Workspace& ws : state().store().workspaces->workspaces) EXPECT_EQ(ws.windowId, "main");
}

TEST_F(ProgramTest, QuitKeepsEveryWindowsWorkspacesAndSavesOnce) {
    start();
    program->dispatch(Action::NewWindow, "main");
    program->dispatch(Action::Quit, "w2");
    EXPECT_EQ(quit_requests, 1);
    EXPECT_TRUE(state().quitting());
    // The platform's quit round closes every window, then the application's end runs the hook.
    window("main")->close();
    window("w2")->close();
    program->run_quit_hook();
    program->run_quit_hook();
    EXPECT_TRUE(state().is_shut_down());
    EXPECT_EQ(shells->killed.size(), 2u);

    const StoreData saved = read_store();
    ASSERT_TRUE(saved.workspaces);
    std::vector<std::string> owners;
    for (const Workspace& ws : saved.workspaces->workspaces) owners.push_back(ws.windowId);
    EXPECT_EQ(owners, (std::vector<std::string>{"main", "w2"}));
    EXPECT_EQ(saved.windowBounds.count("main") + saved.windowBounds.count("w2"), 2u);
}

TEST_F(ProgramTest, TermSignalTakesTheNormalQuitPath) {
    ProgramOptions o = options();
    o.handle_signals = true;
    start(std::move(o));
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(wait_until([&] { return quit_requests == 1; }, 2000));
    EXPECT_TRUE(state().quitting());
    // Closing the window on the way out moves nothing and does not ask a second time.
    window("main")->close();
    EXPECT_EQ(quit_requests, 1);
}

}  // namespace
}  // namespace korvix::uitest
