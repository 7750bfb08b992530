// The chart painter's pixels, the processes view's filter, grouping and sort, and the sidebar's
// resources panel, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QPainter>
#include <QTest>
#include <cmath>

#include "../core/resource_fakes.h"
#include "../core/state_fakes.h"
#include "resources/process_list.h"
#include "ui/kit/pills.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/text_input.h"
#include "ui/kit/theme_global.h"
#include "ui/monitors/chart_painter.h"
#include "ui/monitors/monitor_view.h"
#include "ui/monitors/processes_view.h"
#include "ui/monitors/sidebar_resources.h"

namespace korvix {
namespace {

using testing::FakeJobs;
using testing::FakeScheduler;
using testing::Harness;
using testing::Machine;

int channel_distance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// A colour with its alpha painted over an opaque one.
QColor over(QColor bg, QColor c, qreal alpha_factor = 1.0) {
    const qreal a = c.alphaF() * alpha_factor;
    return QColor::fromRgbF(bg.redF() + (c.redF() - bg.redF()) * a, bg.greenF() + (c.greenF() - bg.greenF()) * a,
                            bg.blueF() + (c.blueF() - bg.blueF()) * a);
}

ResourceSample cpu_at(float percent) {
    ResourceSample s;
    s.cpu = percent;
    s.mem_total = 100;
    s.mem_used = 80;
    return s;
}

TEST(ChartPainter, PixelsOfGridFillAndLines) {
    install_theme(Theme::dark());
    const Theme t = Theme::dark();
    const QColor bg = to_qcolor(t.surface);
    for (qreal dpr : {1.0, 2.0}) {
        QImage img(QSize(180, 100) * dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(bg);
        {
            QPainter p(&img);
            // A flat processor line at 50 % and memory at 80 %, 90 samples across the width.
            std::deque<ResourceSample> h(90, cpu_at(50.0f));
            paint_chart(p, QRectF(0, 0, 178, 100), h, ChartKind::CpuRam, t.accent, t.muted, t.border);
        }
        auto at = [&](qreal x, qreal y) { return img.pixelColor(QPoint(int(x * dpr), int(y * dpr))); };
        // A grid line at a quarter of the height, away from the lines.
        EXPECT_LE(channel_distance(at(40, 25.5), over(bg, to_qcolor(t.border))), 2) << dpr;
        // Above the processor line: the background; below it: the accent at 16 %.
        EXPECT_LE(channel_distance(at(40, 40), bg), 2) << dpr;
        EXPECT_LE(channel_distance(at(40, 65), over(bg, to_qcolor(t.accent), 0.16)), 3) << dpr;
        // On the lines: the accent at 50 %, the muted memory line at 80 % (y = 20), on top.
        EXPECT_LE(channel_distance(at(40, 50), to_qcolor(t.accent)), 40) << dpr;
        EXPECT_LE(channel_distance(at(40, 20), to_qcolor(t.muted)), 40) << dpr;
        // Nothing right of the chart's width.
        EXPECT_LE(channel_distance(at(179.5, 60), bg), 2) << dpr;
    }
}

TEST(ChartPainter, ShortHistoryGrowsFromTheRight) {
    install_theme(Theme::light());
    const Theme t = Theme::light();
    QImage img(178, 70, QImage::Format_ARGB32_Premultiplied);
    img.fill(to_qcolor(t.surface));
    {
        QPainter p(&img);
        std::deque<ResourceSample> h(30, cpu_at(100.0f));  // 30 samples: from x = 120 to 178
        paint_chart(p, QRectF(0, 0, 178, 70), h, ChartKind::Cpu, t.accent, t.muted, std::nullopt);
    }
    EXPECT_LE(channel_distance(img.pixelColor(100, 40), to_qcolor(t.surface)), 2);  // left of the line
    EXPECT_GT(channel_distance(img.pixelColor(150, 40), to_qcolor(t.surface)), 3);  // filled below it
}

ProcessInfo proc(const char* name, uint32_t pid, uint64_t cpu_ms, uint64_t rss) {
    return ProcessInfo{name, pid, 1, cpu_ms * 1'000'000, rss};
}

struct ProcessesRig {
    Harness h;
    Machine machine;
    FakeScheduler clock;
    FakeJobs jobs;
    std::unique_ptr<ProcessesView> view;

    ProcessesRig() {
        install_theme(Theme::dark());
        h.make();
        machine.online = 0;
        machine.processes = {{proc("worker", 1, 0, 100), proc("Worker", 2, 0, 5000), proc("worker", 3, 0, 100),
                              proc("sh", 4, 0, 900), proc("<b>odd</b>", 5, 0, 1)}};
        view = std::make_unique<ProcessesView>(*h.state, testing::sampler_for(machine), clock, jobs);
        view->resize(480, 560);
    }
    // The snapshot in flight returns; after the wait the next one starts.
    void snapshot() { jobs.run_all(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const ProcessListRow& r : view->shown()) out.push_back(r.name + "/" + r.id_text);
        return out;
    }
    Part* part(const char* name) const { return view->findChild<Part*>(name); }
};

TEST(ProcessesTable, FirstFrameThenSnapshots) {
    ProcessesRig rig;
    EXPECT_TRUE(rig.view->shown().empty());  // nothing until the first snapshot returns
    EXPECT_TRUE(rig.view->group_by_name());
    EXPECT_FALSE(rig.view->sort_by_memory());
    rig.snapshot();
    EXPECT_EQ(rig.view->caption(), "CPU as a percent of one core, like Activity Monitor (1 cores)");
    EXPECT_EQ(rig.names(), (std::vector<std::string>{"worker/2", "Worker/", "sh/", "<b>odd</b>/"}));
    // The next snapshot comes 2 s after this one, with real processor figures.
    rig.machine.advance_ms(2000);
    rig.machine.processes = {{proc("worker", 1, 200, 100), proc("Worker", 2, 0, 5000), proc("worker", 3, 200, 100),
                              proc("sh", 4, 1000, 900), proc("<b>odd</b>", 5, 0, 1)}};
    rig.clock.advance(2000);
    rig.snapshot();
    ASSERT_EQ(rig.view->shown().size(), 4u);
    EXPECT_EQ(rig.view->shown()[0], (ProcessListRow{"sh", "", 900, 50.0f}));
    EXPECT_EQ(rig.view->shown()[1], (ProcessListRow{"worker", "2", 200, 20.0f}));
}

TEST(ProcessesTable, ButtonsAndFilterActAtOnce) {
    ProcessesRig rig;
    rig.snapshot();
    Part* by_mem = rig.part("by-mem");
    Part* by_cpu = rig.part("by-cpu");
    Part* group = rig.part("group-by-name");
    ASSERT_TRUE(by_mem && by_cpu && group);
    EXPECT_TRUE(pill_on(by_cpu));
    EXPECT_FALSE(pill_on(by_mem));
    EXPECT_TRUE(pill_on(group));

    QTest::mouseClick(by_mem, Qt::LeftButton);
    EXPECT_TRUE(rig.view->sort_by_memory());
    EXPECT_TRUE(pill_on(by_mem));
    EXPECT_FALSE(pill_on(by_cpu));
    EXPECT_EQ(rig.names().front(), "Worker/");
    QTest::mouseClick(group, Qt::LeftButton);
    EXPECT_FALSE(rig.view->group_by_name());
    EXPECT_FALSE(pill_on(group));
    EXPECT_EQ(rig.names(), (std::vector<std::string>{"Worker/2", "sh/4", "worker/1", "worker/3", "<b>odd</b>/5"}));
    QTest::mouseClick(by_cpu, Qt::LeftButton);
    EXPECT_FALSE(rig.view->sort_by_memory());

    // The filter field: typing filters at once; Escape and Enter leave the filter alone.
    TextInput* field = rig.view->filter_input();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholder(), "Filter by name");
    EXPECT_TRUE(field->text().empty());
    rig.view->show();
    field->setFocus();
    QTest::keyClicks(field, "  WORK ");
    EXPECT_EQ(rig.view->filter(), "  WORK ");
    EXPECT_EQ(rig.names(), (std::vector<std::string>{"worker/1", "Worker/2", "worker/3"}));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(rig.view->filter(), "  WORK ");
    rig.view->set_filter("nothing like it");
    EXPECT_TRUE(rig.view->shown().empty());
    EXPECT_EQ(rig.machine.process_reads, 1);  // all of this without a new snapshot
}

// The rightmost column of [x0, x1) x [y0, y1) that holds a pixel far from the background, or -1.
int last_ink(const QImage& img, QColor bg, int x0, int x1, int y0, int y1) {
    int last = -1;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (channel_distance(img.pixelColor(x, y), bg) > 40) last = x;
    return last;
}

// The headings keep to their columns at every width down to the window's minimum: "Name" is cut
// short rather than drawn into "Count" or "PID", and keeps the rows' 4 px gap before it.
TEST(ProcessesTable, HeadingsStayInTheirColumns) {
    ProcessesRig rig;
    rig.view->show();
    QWidget* headings = rig.view->findChild<QWidget*>("process-headings");
    ASSERT_NE(headings, nullptr);
    const QColor bg = to_qcolor(current_theme().background);
    const qreal name_advance = QFontMetricsF(ui_font(11)).horizontalAdvance("Name");
    for (const bool grouped : {true, false}) {
        if (rig.view->group_by_name() != grouped) rig.view->toggle_group();
        for (const int width : {240, 260, 480}) {
            SCOPED_TRACE(::testing::Message() << "width " << width << (grouped ? " grouped" : " by pid"));
            rig.view->resize(width, 560);
            QCoreApplication::processEvents();
            ASSERT_EQ(headings->width(), width);
            const QImage img = rig.view->grab().toImage();
            const int top = headings->y();
            const int id_left = width - ProcessesView::kSidePadding - ProcessesView::kMemoryWidth -
                                ProcessesView::kCpuWidth - ProcessesView::kIdWidth;
            const int name_end = last_ink(img, bg, 0, id_left, top, top + headings->height() - 1);
            EXPECT_GE(name_end, ProcessesView::kSidePadding);  // the heading is there, whole or cut
            EXPECT_LT(name_end, id_left - 4);
            if (ProcessesView::kSidePadding + name_advance + 4 < id_left) {
                EXPECT_GE(name_end, ProcessesView::kSidePadding + name_advance - 3);  // room enough: all of it
            }
        }
    }
}

// With more rows than fit, the scroll bar takes its width from the rows; the headings move with
// them, so "Memory" ends where the memory figures end.
TEST(ProcessesTable, HeadingsFollowTheRowsBesideAScrollBar) {
    ProcessesRig rig;
    std::vector<ProcessInfo> many;
    for (uint32_t pid = 1; pid <= 80; ++pid) many.push_back(proc("worker", pid, 0, 123'456'789));
    rig.machine.processes = many;
    rig.view->toggle_group();
    rig.snapshot();
    ASSERT_EQ(rig.view->shown().size(), 60u);
    rig.view->resize(480, 400);
    rig.view->show();
    QCoreApplication::processEvents();
    QWidget* headings = rig.view->findChild<QWidget*>("process-headings");
    QWidget* body = rig.view->findChild<QWidget*>("process-rows-body");
    ASSERT_TRUE(headings && body);
    ASSERT_LT(body->width(), headings->width() - 4);  // the scroll bar is showing

    const QImage img = rig.view->grab().toImage();
    const QColor bg = to_qcolor(current_theme().background);
    const int top = headings->y();
    const int heading_end = last_ink(img, bg, 0, headings->width(), top, top + headings->height() - 1);
    const int rows_top = body->mapTo(rig.view.get(), QPoint()).y();
    const int rows_end = last_ink(img, bg, 0, body->width(), rows_top, rows_top + 3 * ProcessRowsWidget::kRowHeight);
    EXPECT_GT(rows_end, 0);
    EXPECT_LE(std::abs(heading_end - rows_end), 2) << heading_end << " vs " << rows_end;
}

TEST(ProcessesTable, ClosingWithASnapshotInFlight) {
    ProcessesRig rig;
    ASSERT_EQ(rig.jobs.queue.size(), 1u);
    rig.view.reset();
    rig.jobs.run_all();  // returns to nobody
    rig.clock.advance(5000);
    EXPECT_TRUE(rig.jobs.queue.empty());
}

struct PanelRig {
    std::vector<MonitorKind> opened;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    SidebarResourcesPanel* panel;

    PanelRig() {
        install_theme(Theme::dark());
        panel = new SidebarResourcesPanel([this](MonitorKind k) { opened.push_back(k); }, host.get());
        host->resize(260, 200);
        panel->setGeometry(0, 0, 260, panel->sizeHint().height());
        host->show();
        QCoreApplication::processEvents();
    }
    // The pointer goes back where it was, so no later test starts with a widget under it.
    ~PanelRig() { QCursor::setPos(cursor_before); }
    QPoint cursor_before = QCursor::pos();
    QWidget* find(const char* name) const { return panel->findChild<QWidget*>(name); }
};

ResourceSample full_sample() {
    ResourceSample s = cpu_at(42.0f);
    s.mem_total = 0;  // shows 0%
    s.disk_read = 1000;
    s.disk_write = 500;
    s.net_down = 125;
    s.net_up = 50;
    return s;
}

TEST(SidebarResources, RowsFollowTheFlagsAndShowValues) {
    PanelRig rig;
    const char* rows[] = {"CPU", "RAM", "Disk", "Net"};
    for (const char* r : rows) ASSERT_NE(rig.find(r), nullptr) << r;
    SidebarResourcesInput in;
    in.samples = {full_sample(), full_sample()};
    rig.panel->sync(in);
    for (const char* r : rows) EXPECT_TRUE(rig.find(r)->isVisibleTo(rig.panel)) << r;

    in.show.ram = false;
    in.show.net = false;
    rig.panel->sync(in);
    EXPECT_TRUE(rig.find("CPU")->isVisibleTo(rig.panel));
    EXPECT_FALSE(rig.find("RAM")->isVisibleTo(rig.panel));
    EXPECT_TRUE(rig.find("Disk")->isVisibleTo(rig.panel));
    EXPECT_FALSE(rig.find("Net")->isVisibleTo(rig.panel));

    in.show = SidebarMetrics{false, false, false, false};
    rig.panel->sync(in);
    for (const char* r : rows) EXPECT_FALSE(rig.find(r)->isVisibleTo(rig.panel)) << r;
    EXPECT_TRUE(rig.find("open-processes")->isVisibleTo(rig.panel));
    EXPECT_TRUE(rig.find("open-summary")->isVisibleTo(rig.panel));
}

// The header's buttons are padded 6 px left and right and nothing above or below, once: the
// summary button is its 14 px icon plus that padding.
TEST(SidebarResources, HeaderButtonsArePaddedOnce) {
    PanelRig rig;
    auto* processes = qobject_cast<Part*>(rig.find("open-processes"));
    auto* summary = qobject_cast<Part*>(rig.find("open-summary"));
    ASSERT_TRUE(processes && summary);
    const QList<Part*> icons = summary->findChildren<Part*>();
    ASSERT_EQ(icons.size(), 1);
    EXPECT_EQ(summary->size(), QSize(6 + 14 + 6, 14));
    EXPECT_EQ(icons.front()->geometry(), QRect(6, 0, 14, 14));

    const QFontMetricsF fm(ui_font(11));
    EXPECT_EQ(processes->height(), static_cast<int>(std::ceil(fm.height())));
    EXPECT_EQ(processes->width(), static_cast<int>(std::ceil(6 + fm.horizontalAdvance("Processes") + 6)));
    // A 4 px gap between them, 8 px to the panel's right edge, both centred on one line.
    ASSERT_EQ(summary->parentWidget(), processes->parentWidget());
    EXPECT_EQ(summary->x() - (processes->x() + processes->width()), 4);
    EXPECT_EQ(summary->mapTo(rig.panel, QPoint(summary->width(), 0)).x(), rig.panel->width() - 8);
    EXPECT_LE(std::abs((processes->y() * 2 + processes->height()) - (summary->y() * 2 + summary->height())), 1);
}

TEST(SidebarResources, ValueTexts) {
    PanelRig rig;
    SidebarResourcesInput in;
    auto value = [&](size_t i) { return rig.panel->row(i)->property("valueText").toString(); };
    rig.panel->sync(in);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(value(i), "n/a");
    in.samples = {full_sample()};
    rig.panel->sync(in);
    EXPECT_EQ(value(0), "42%");
    EXPECT_EQ(value(1), "0%");
    EXPECT_EQ(value(2), "1.50 KB/s");  // read and write together
    EXPECT_EQ(value(3), "125 B/s");    // download only
    in.bits = true;
    rig.panel->sync(in);
    EXPECT_EQ(value(2), "12.0 Kb/s");
    EXPECT_EQ(value(3), "1.00 Kb/s");
}

TEST(SidebarResources, PopOutButtonsAppearOnHoverAndOpen) {
    PanelRig rig;
    auto* row = qobject_cast<Part*>(rig.find("Disk"));
    auto* button = qobject_cast<Part*>(rig.find("Disk:1"));
    ASSERT_TRUE(row && button);
    EXPECT_EQ(button->current_opacity(), 0.0);
    EXPECT_EQ(button->toolTip(), "Open in its own window");
    const int chart_width_before = button->width();
    QTest::mouseMove(row, QPoint(20, 16));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->is_hovered(); }, 1000));
    EXPECT_EQ(button->current_opacity(), 1.0);
    EXPECT_EQ(button->width(), chart_width_before);  // it kept its place all along

    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(rig.find("open-summary"), Qt::LeftButton);
    QTest::mouseClick(rig.find("open-processes"), Qt::LeftButton);
    EXPECT_EQ(rig.opened, (std::vector<MonitorKind>{MonitorKind::Disk, MonitorKind::Summary, MonitorKind::Processes}));
    EXPECT_EQ(rig.find("open-summary")->toolTip(), "Open all in one window");
}

}  // namespace
}  // namespace korvix
