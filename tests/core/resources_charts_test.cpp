// Chart kinds and series, monitor kinds, the texts of charts and sidebar rows, and the geometry a
// chart is painted from.
#include <gtest/gtest.h>

#include <cmath>

#include "resources/charts.h"

namespace korvix {
namespace {

ResourceSample sample(float cpu = 10, uint64_t used = 4'000'000'000, uint64_t total = 16'000'000'000) {
    ResourceSample s;
    s.cpu = cpu;
    s.cpu_count = 8;
    s.mem_used = used;
    s.mem_total = total;
    s.disk_read = 1500;
    s.disk_write = 512;
    s.net_down = 1000;
    s.net_up = 250;
    return s;
}

const Hsla kAccent{0.6f, 0.8f, 0.5f, 1.0f};
const Hsla kMuted{0.0f, 0.0f, 0.5f, 1.0f};

TEST(ChartKinds, SeriesAndMonitors) {
    const auto combined = chart_series(ChartKind::CpuRam);
    ASSERT_EQ(combined.size(), 2u);
    EXPECT_STREQ(combined[0].label, "CPU");
    EXPECT_TRUE(combined[0].primary);
    EXPECT_STREQ(combined[1].label, "RAM");
    EXPECT_FALSE(combined[1].primary);
    EXPECT_EQ(chart_series(ChartKind::Cpu).size(), 1u);
    EXPECT_EQ(chart_series(ChartKind::Ram).size(), 1u);
    EXPECT_STREQ(chart_series(ChartKind::Disk)[1].label, "Write");
    EXPECT_STREQ(chart_series(ChartKind::Net)[0].label, "Down");

    EXPECT_TRUE(monitor_charts(MonitorKind::Processes).empty());
    EXPECT_EQ(monitor_charts(MonitorKind::Summary),
              (std::vector<ChartKind>{ChartKind::Cpu, ChartKind::Ram, ChartKind::Disk, ChartKind::Net}));
    EXPECT_EQ(monitor_charts(MonitorKind::CpuRam), std::vector<ChartKind>{ChartKind::CpuRam});
    EXPECT_EQ(monitor_window_title(MonitorKind::Summary), "Resources summary");
    EXPECT_EQ(monitor_window_title(MonitorKind::Net), "Network I/O");
    EXPECT_EQ(monitor_kind_name(MonitorKind::CpuRam), "CpuRam");
    EXPECT_EQ(monitor_window_size(MonitorKind::Summary).height, 700);
    EXPECT_EQ(monitor_window_size(MonitorKind::Processes).min_height, 280);
}

TEST(ChartTexts, FromTheNewestSample) {
    const ResourceSample s = sample();
    struct Case {
        ChartKind kind;
        const char* headline;
        const char* detail;
        const char* sidebar;
    };
    const Case cases[] = {
        {ChartKind::Cpu, "10%", "8 cores", "10%"},
        {ChartKind::Ram, "25%", "4.00 GB of 16.0 GB", "25%"},
        {ChartKind::CpuRam, "10% / 25%", "8 cores, 4.00 GB of 16.0 GB", "10%"},
        {ChartKind::Disk, "1.50 KB/s read", "512 B/s write", "2.01 KB/s"},
        {ChartKind::Net, "1.00 KB/s down", "250 B/s up", "1.00 KB/s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chart_headline_text(c.kind, s, false), c.headline);
        EXPECT_EQ(chart_detail_text(c.kind, s, false), c.detail);
        EXPECT_EQ(sidebar_value_text(c.kind, s, false), c.sidebar);
        // No sample yet.
        EXPECT_EQ(chart_headline_text(c.kind, std::nullopt, false), "n/a");
        EXPECT_EQ(chart_detail_text(c.kind, std::nullopt, false), "");
        EXPECT_EQ(sidebar_value_text(c.kind, std::nullopt, false), "n/a");
    }
    // Bits change the rates, not the scale.
    EXPECT_EQ(chart_headline_text(ChartKind::Net, s, true), "8.00 Kb/s down");
    EXPECT_EQ(sidebar_value_text(ChartKind::Disk, s, true), "16.1 Kb/s");

    const auto disk = chart_series(ChartKind::Disk);
    EXPECT_EQ(legend_text(disk[0], s, false), "Read 1.50 KB/s");
    EXPECT_EQ(legend_text(disk[1], s, false), "Write 512 B/s");
    EXPECT_EQ(legend_text(disk[1], std::nullopt, false), "Write n/a");
}

TEST(ChartTexts, AbsentValues) {
    ResourceSample s = sample(50, 0, 0);  // no memory total
    EXPECT_EQ(chart_headline_text(ChartKind::Ram, s, false), "0%");
    EXPECT_EQ(sidebar_value_text(ChartKind::Ram, s, false), "0%");
    EXPECT_EQ(legend_text(chart_series(ChartKind::CpuRam)[1], s, false), "RAM n/a");
    EXPECT_FALSE(sample_ram_percent(s));

    s.disk_write.reset();
    s.disk_read = 1000;
    EXPECT_EQ(sidebar_value_text(ChartKind::Disk, s, false), "1.00 KB/s");  // an absent write counts 0
    s.disk_read.reset();
    s.disk_write = 5000;
    EXPECT_EQ(sidebar_value_text(ChartKind::Disk, s, false), "n/a");
    EXPECT_EQ(chart_headline_text(ChartKind::Disk, s, false), "n/a read");
    s.net_up.reset();
    EXPECT_EQ(chart_detail_text(ChartKind::Net, s, false), "n/a up");
}

TEST(ChartScale, PercentFixedRatesFromTheData) {
    std::deque<ResourceSample> h;
    EXPECT_EQ(chart_scale(h, ChartKind::Disk), kDiskScaleFloor);
    EXPECT_EQ(chart_scale(h, ChartKind::Net), kNetScaleFloor);
    EXPECT_EQ(chart_scale_max(h, ChartKind::Disk, 0.0f), 0.0f);
    ResourceSample a = sample();
    a.disk_read = 500'000;
    h.push_back(a);
    EXPECT_EQ(chart_scale(h, ChartKind::Disk), 1'000'000.0f);
    a.disk_write = 10'000'000;
    h.push_back(a);
    EXPECT_FLOAT_EQ(chart_scale(h, ChartKind::Disk), 11'500'000.0f);
    EXPECT_EQ(chart_scale(h, ChartKind::CpuRam), 100.0f);
    // NaN values are passed over.
    a.net_down = std::nan("");
    a.net_up = 200'000;
    h.push_back(a);
    EXPECT_FLOAT_EQ(chart_scale_max(h, ChartKind::Net, 0.0f), 200'000.0f);
}

TEST(ChartGeometry, PointsGrowFromTheRightEdge) {
    // 30 samples on a 178 px chart: step 2 px, the oldest at left + 120, the newest at the edge.
    std::vector<std::optional<float>> values(30, 50.0f);
    const ChartRect r{10, 20, 178, 100};
    const auto points = chart_points(values, r, 178.0 / 89.0, 100.0f);
    ASSERT_EQ(points.size(), 30u);
    EXPECT_DOUBLE_EQ(points.front().x, 10 + 120.0);
    EXPECT_DOUBLE_EQ(points.back().x, 10 + 178.0);
    EXPECT_DOUBLE_EQ(points.back().y, 20 + 50.0);
    // Absent slots give no point; the others keep their slots. Values out of range are clamped.
    values = {std::nullopt, 150.0f, std::nullopt, -5.0f};
    const auto gaps = chart_points(values, r, 2.0, 100.0f);
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_DOUBLE_EQ(gaps[0].x, 10 + 178 - 4.0);
    EXPECT_DOUBLE_EQ(gaps[0].y, 20.0);        // the top edge
    EXPECT_DOUBLE_EQ(gaps[1].y, 20 + 100.0);  // the bottom edge
}

TEST(ChartGeometry, PlanOrderAndEmptyCases) {
    const ChartRect r{0, 0, 178, 70};
    std::deque<ResourceSample> h{sample(10), sample(20), sample(30)};
    const auto lines = chart_lines(h, ChartKind::CpuRam, kAccent, kMuted);
    ASSERT_EQ(lines.size(), 2u);
    const ChartPlan plan = plan_chart(r, lines, 100.0f, kMuted);
    ASSERT_EQ(plan.grid.size(), 3u);
    EXPECT_DOUBLE_EQ(plan.grid[1].top, 35.0);
    EXPECT_DOUBLE_EQ(plan.grid[1].height, 1.0);
    // Processor fill, processor line, then the memory line on top; no fill for memory.
    ASSERT_EQ(plan.shapes.size(), 3u);
    EXPECT_TRUE(plan.shapes[0].fill);
    EXPECT_EQ(plan.shapes[0].colour, kAccent.with_alpha_factor(kFillAlpha));
    EXPECT_EQ(plan.shapes[0].points.size(), 5u);  // down to the bottom at both ends
    EXPECT_DOUBLE_EQ(plan.shapes[0].points.front().y, 70.0);
    EXPECT_FALSE(plan.shapes[1].fill);
    EXPECT_EQ(plan.shapes[1].colour, kAccent);
    EXPECT_EQ(plan.shapes[2].colour, kMuted);

    // One sample: the grid alone. No grid colour: no grid.
    const auto one = chart_lines({sample()}, ChartKind::Cpu, kAccent, kMuted);
    const ChartPlan lonely = plan_chart(r, one, 100.0f, kMuted);
    EXPECT_EQ(lonely.grid.size(), 3u);
    EXPECT_TRUE(lonely.shapes.empty());
    EXPECT_TRUE(plan_chart(r, lines, 100.0f, std::nullopt).grid.empty());
    // A line with a single present value draws nothing.
    ChartLine sparse{{std::nullopt, 5.0f, std::nullopt}, kAccent, true};
    EXPECT_TRUE(plan_chart(r, {sparse}, 100.0f, std::nullopt).shapes.empty());
    // Too small a canvas, or no scale: nothing at all, grid included.
    for (const ChartRect& tiny : {ChartRect{0, 0, 2, 70}, ChartRect{0, 0, 178, 2}})
        EXPECT_TRUE(plan_chart(tiny, lines, 100.0f, kMuted).grid.empty());
    const ChartPlan none = plan_chart(r, lines, 0.0f, kMuted);
    EXPECT_TRUE(none.grid.empty() && none.shapes.empty());

    // An idle network: the scale floor and a flat line along the bottom.
    ResourceSample idle = sample();
    idle.net_down = 0;
    idle.net_up = 0;
    std::deque<ResourceSample> quiet{idle, idle};
    const ChartPlan flat = plan_chart(r, chart_lines(quiet, ChartKind::Net, kAccent, kMuted),
                                      chart_scale(quiet, ChartKind::Net), std::nullopt);
    ASSERT_EQ(flat.shapes.size(), 3u);
    for (const ChartPoint& p : flat.shapes[1].points) EXPECT_DOUBLE_EQ(p.y, 70.0);
}

}  // namespace
}  // namespace korvix
