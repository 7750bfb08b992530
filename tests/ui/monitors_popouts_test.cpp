// The pop-out windows through the program: one window per kind, the remembered rectangle, the
// default one, keep-on-top, and what the monitor views show.
#include <QTest>

#include "../core/resource_fakes.h"
#include "app_test_util.h"
#include "resources/feed.h"
#include "ui/monitors/monitor_view.h"
#include "ui/monitors/popouts.h"
#include "ui/monitors/processes_view.h"

namespace korvix::uitest {
namespace {

// The offscreen platform nudges a window whose frame would start off the screen by its frame
// margin; a real window system receives the rectangle as asked.
void expect_near(const QRect& got, const QRect& want) {
    // Only the position may drift; the size must come back exactly as asked.
    EXPECT_EQ(got.size(), want.size());
    EXPECT_LE(std::abs(got.x() - want.x()), 2) << got.x() << " vs " << want.x();
    EXPECT_LE(std::abs(got.y() - want.y()), 2) << got.y() << " vs " << want.y();
}

// Counts only visible top-level pop-out windows, so closed ones still awaiting deletion are not
// counted.
int open_popout_windows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<PopoutWindow*>(w) && w->isVisible()) ++n;
    return n;
}

class PopoutTest : public ProgramTest {
protected:
    ProgramOptions popout_options() {
        ProgramOptions o = options();
        o.open_popout = nullptr;  // the real pop-out windows
        // Statistics come from the fixture's fake machine.
        o.make_stats = [this] { return std::make_unique<testing::FakeStats>(machine); };
        return o;
    }
    Program& start_popouts() { return start(popout_options()); }
    PopoutWindow* open(MonitorKind kind) {
        program->popout_windows()->open_monitor_window(kind);
        // Lets the opening finish before the window is looked up.
        QCoreApplication::processEvents();
        return program->popout_windows()->window(kind);
    }
    void TearDown() override {
        ProgramTest::TearDown();
        // Windows closed with deferred deletion are destroyed here, so none outlives its test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    testing::Machine machine;
};

// The window is centred on the primary screen and rounded. For example, on a 1920 by 1080 screen
// at the origin, 340 by 700 gives x = 960 − 170 = 790 and y = 540 − 350 = 190.
QRect default_rect(int w, int h) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QRect(static_cast<int>(std::lround(screen.x() + screen.width() / 2.0 - w / 2.0)),
                 static_cast<int>(std::lround(screen.y() + screen.height() / 2.0 - h / 2.0)), w, h);
}

TEST_F(PopoutTest, OpeningTwiceGivesOneWindowAtTheCentredDefault) {
    start_popouts();
    program->dispatch(Action::PopOutSummary, "");
    // The second request, with a different argument, reuses the open summary window instead of
    // making another.
    program->dispatch(Action::PopOutSummary, "main");
    QCoreApplication::processEvents();
    PopoutWindow* w = program->popout_windows()->window(MonitorKind::Summary);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(open_popout_windows(), 1);
    EXPECT_EQ(w->windowTitle(), "Resources summary");
    expect_near(w->geometry(), default_rect(340, 700));
    EXPECT_EQ(w->minimumSize(), QSize(240, 360));
    // Pop-outs are not main windows and never end the program.
    EXPECT_EQ(state().open_windows(), std::vector<std::string>{"main"});
    EXPECT_FALSE(w->testAttribute(Qt::WA_QuitOnClose));

    // Every kind has its own window and title.
    const std::pair<Action, const char*> kinds[] = {
        {Action::PopOutCpu, "CPU"},         {Action::PopOutCpuRam, "CPU and RAM"},
        {Action::PopOutRam, "RAM"},         {Action::PopOutDisk, "Disk I/O"},
        {Action::PopOutNet, "Network I/O"}, {Action::PopOutProcesses, "Processes"}};
    for (const auto& [action, title] : kinds) program->dispatch(action, "");
    QCoreApplication::processEvents();
    // Six more kinds plus the summary make seven windows.
    EXPECT_EQ(open_popout_windows(), 7);
    for (const auto& [action, title] : kinds)
        EXPECT_EQ(program->popout_windows()->window(*popout_kind(action))->windowTitle(), title);
    // The processes window holds a ProcessesView.
    EXPECT_NE(qobject_cast<ProcessesView*>(program->popout_windows()->window(MonitorKind::Processes)->view()), nullptr);
}

TEST_F(PopoutTest, SavedRectangleReusedTooSmallReplaced) {
    StoreData data;
    // Cpu is valid and reused as saved. Ram is too narrow and Disk lies on no screen, so both fall
    // back to their default centred size. Net was saved maximized and opens maximized.
    data.widgetBounds["Cpu"] = WindowBounds{200, 150, 420, 300, false};
    data.widgetBounds["Ram"] = WindowBounds{200, 150, 150, 400, false};     // narrower than 200
    data.widgetBounds["Disk"] = WindowBounds{-5000, 150, 400, 300, false};  // on no display
    data.widgetBounds["Net"] = WindowBounds{100, 100, 500, 400, true};
    write_store(data);
    start_popouts();
    expect_near(open(MonitorKind::Cpu)->geometry(), QRect(200, 150, 420, 300));
    expect_near(open(MonitorKind::Ram)->geometry(), default_rect(320, 190));
    expect_near(open(MonitorKind::Disk)->geometry(), default_rect(320, 210));
    PopoutWindow* net = open(MonitorKind::Net);
    EXPECT_TRUE(net->windowState() & Qt::WindowMaximized);
}

TEST_F(PopoutTest, ClosedWindowReopensWhereItWas) {
    start_popouts();
    PopoutWindow* w = open(MonitorKind::Summary);
    ASSERT_NE(w, nullptr);
    w->setGeometry(300, 120, 360, 640);
    // The rectangle reaches the store asynchronously, so the test waits up to three seconds for
    // width 360 to appear.
    ASSERT_TRUE(wait_until(
        [&] {
            auto it = state().store().widgetBounds.find("Summary");
            return it != state().store().widgetBounds.end() && it->second.width == 360;
        },
        3000));
    const WindowBounds saved = state().store().widgetBounds.at("Summary");
    EXPECT_TRUE(state().save_pending());
    // The handle is kept to show that closing leaves it in the state and that reopening replaces
    // it.
    const WindowHandle old_handle = state().popouts().at(MonitorKind::Summary);
    w->close();
    // Flushing deferred deletion destroys the closed window, after which the manager no longer
    // returns it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(program->popout_windows()->window(MonitorKind::Summary), nullptr);
    // The stale handle stays until the next opening replaces it.
    EXPECT_EQ(state().popouts().at(MonitorKind::Summary), old_handle);
    PopoutWindow* again = open(MonitorKind::Summary);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(state().popouts().at(MonitorKind::Summary), old_handle);
    // The window reopens at the rectangle saved before closing, not at the default.
    expect_near(again->geometry(), QRect(static_cast<int>(saved.x), static_cast<int>(saved.y),
                                         static_cast<int>(saved.width), static_cast<int>(saved.height)));
    // The store is written with the rectangle.
    ASSERT_TRUE(wait_until([&] { return !state().save_pending(); }, 3000));
    EXPECT_EQ(read_store().widgetBounds.at("Summary").width, 360.0);
}

TEST_F(PopoutTest, KeepOnTopOnlyForWindowsOpenedWhileSet) {
    start_popouts();
    ASSERT_TRUE(state().settings().resources.popoutAlwaysOnTop);
    PopoutWindow* on_top = open(MonitorKind::Cpu);
    EXPECT_TRUE(on_top->windowFlags() & Qt::WindowStaysOnTopHint);
    // The window type stays Qt::Window; keep-on-top is only a hint flag on it.
    EXPECT_EQ(on_top->windowFlags() & Qt::WindowType_Mask, Qt::Window);  // never a tool window
    state().set_popout_always_on_top(false);
    QCoreApplication::processEvents();
    // The setting is read when a window opens, so turning it off affects only windows opened
    // afterwards.
    EXPECT_TRUE(on_top->windowFlags() & Qt::WindowStaysOnTopHint);  // already open: unchanged
    PopoutWindow* plain = open(MonitorKind::Ram);
    EXPECT_FALSE(plain->windowFlags() & Qt::WindowStaysOnTopHint);
}

// A sample with easy numbers. 37.4 % shows as 37%, and 1500 B/s reads as 1.50 KB/s in
// thousand-byte units. 1000 B/s down, shown in bits, is 8.00 Kb/s.
ResourceSample disk_sample() {
    ResourceSample s;
    s.cpu = 37.4f;
    s.cpu_count = 8;
    s.mem_used = 4'000'000'000;
    s.mem_total = 16'000'000'000;
    s.disk_read = 1500;
    s.disk_write = 512;
    s.net_down = 1000;
    s.net_up = 0;
    return s;
}

TEST_F(PopoutTest, MonitorViewsShowTheFeed) {
    start_popouts();
    PopoutWindow* summary = open(MonitorKind::Summary);
    auto* view = qobject_cast<MonitorView*>(summary->view());
    ASSERT_NE(view, nullptr);
    // The summary has four charts; index 0 is the processor, 2 is disk and 3 is network.
    ASSERT_EQ(view->blocks().size(), 4u);
    QCoreApplication::processEvents();
    // Before any resize, each chart's plot sits at its minimum height.
    for (ChartBlock* b : view->blocks()) EXPECT_EQ(b->plot_rect().height(), ChartBlock::kPlotMinHeight);

    ResourceFeed& feed = *state().resource_feed();
    // The real feed samples the fake machine; these samples are pushed as it would push them.
    for (int i = 0; i < 3; ++i) feed.push_sample(disk_sample());
    const ChartBlock* cpu = view->blocks()[0];
    const ChartBlock* disk = view->blocks()[2];
    EXPECT_EQ(cpu->headline(), "37%");
    EXPECT_EQ(cpu->detail(), "8 cores");
    EXPECT_TRUE(cpu->legend().isEmpty());
    EXPECT_EQ(disk->headline(), "1.50 KB/s read");
    EXPECT_EQ(disk->detail(), "512 B/s write");
    // The disk legend names read and write with the same figures as the headline and detail.
    EXPECT_EQ(disk->legend(), (QStringList{"Read 1.50 KB/s", "Write 512 B/s"}));
    state().set_network_unit(NetworkUnit::Bits);
    // Switching the unit relabels the network chart without a new sample.
    EXPECT_EQ(view->blocks()[3]->headline(), "8.00 Kb/s down");

    // A single chart fills its window.
    PopoutWindow* disk_window = open(MonitorKind::Disk);
    auto* single = qobject_cast<MonitorView*>(disk_window->view());
    ASSERT_EQ(single->blocks().size(), 1u);
    disk_window->resize(320, 400);
    QCoreApplication::processEvents();
    // Alone in a 400 px tall window, the single chart's plot grows beyond 200 px.
    EXPECT_GT(single->blocks()[0]->plot_rect().height(), 200);
}

TEST_F(PopoutTest, EmptyHistoryReadsNotAvailable) {
    ProgramOptions o = popout_options();
    // A factory that returns no statistics object.
    o.make_stats = [] { return std::unique_ptr<SystemStats>(); };
    start(std::move(o));
    auto* view = qobject_cast<MonitorView*>(open(MonitorKind::CpuRam)->view());
    ASSERT_NE(view, nullptr);
    const ChartBlock* b = view->blocks()[0];
    // The feed may already hold a sample by now, so the n/a figures are checked only while the
    // history is empty.
    if (state().resource_feed()->history().empty()) {
        EXPECT_EQ(b->headline(), "n/a");
        EXPECT_EQ(b->detail(), "");
        EXPECT_EQ(b->legend(), (QStringList{"CPU n/a", "RAM n/a"}));
    }
    // Without statistics the samples carry zeros and no memory total.
    ASSERT_TRUE(wait_until([&] { return !state().resource_feed()->history().empty(); }, 5000));
    EXPECT_EQ(b->headline(), "0% / 0%");
    // The zeros give 0% for both in the headline, while RAM, having no total, stays n/a in the
    // legend.
    EXPECT_EQ(b->legend(), (QStringList{"CPU 0%", "RAM n/a"}));
}

}  // namespace
}  // namespace korvix::uitest
