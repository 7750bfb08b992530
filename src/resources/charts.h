#pragma once
// The vocabulary of the resource charts: chart kinds and their series, what each monitor window
// shows, the texts of a chart or a sidebar row, and the geometry a chart is painted from. Pure
// functions; the painter only draws what these give.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/monitor_kind.h"
#include "resources/sample.h"
#include "util/color.h"

namespace korvix {

// Kinds below Disk are percentages with a fixed scale of 100; Disk and Net are rates.
enum class ChartKind : uint8_t { Cpu = 0, Ram = 1, CpuRam = 2, Disk = 3, Net = 4 };

// ---- Sample accessors ----
std::optional<float> sample_cpu_percent(const ResourceSample& s);
// Absent when the memory total is 0.
std::optional<float> sample_ram_percent(const ResourceSample& s);
std::optional<float> sample_disk_read(const ResourceSample& s);
std::optional<float> sample_disk_write(const ResourceSample& s);
std::optional<float> sample_net_down(const ResourceSample& s);
std::optional<float> sample_net_up(const ResourceSample& s);

struct MetricSeries {
    const char* label;
    std::optional<float> (*value)(const ResourceSample&);
    std::string (*format)(std::optional<float>, bool bits);
    // The first series of every chart: accent colour over a filled area; the other a muted line.
    bool primary;
};

// One or two series, the primary first.
std::vector<MetricSeries> chart_series(ChartKind kind);
std::string_view chart_title(ChartKind kind);

// ---- Monitor windows ----
// The charts a monitor shows, in order; none for Processes.
std::vector<ChartKind> monitor_charts(MonitorKind kind);
std::string_view monitor_window_title(MonitorKind kind);
struct PopoutSize {
    int width, height, min_width, min_height;
};
PopoutSize monitor_window_size(MonitorKind kind);

// ---- Texts from the newest sample (none: no sample yet) ----
std::string chart_headline_text(ChartKind kind, const std::optional<ResourceSample>& newest, bool bits);
std::string chart_detail_text(ChartKind kind, const std::optional<ResourceSample>& newest, bool bits);
std::string sidebar_value_text(ChartKind kind, const std::optional<ResourceSample>& newest, bool bits);
// A series' legend entry: "Read 1.50 KB/s", "RAM n/a".
std::string legend_text(const MetricSeries& series, const std::optional<ResourceSample>& newest, bool bits);

// ---- Geometry ----
struct ChartLine {
    std::vector<std::optional<float>> values;  // one per sample, oldest first
    Hsla colour;
    bool fill = false;
};

struct ChartRect {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const ChartRect&) const = default;
};

struct ChartPoint {
    double x = 0, y = 0;
    bool operator==(const ChartPoint&) const = default;
};

inline constexpr size_t kChartSlots = 90;
inline constexpr float kFillAlpha = 0.16f;
inline constexpr double kStrokeWidth = 1.5;
inline constexpr float kDiskScaleFloor = 1'000'000.0f;
inline constexpr float kNetScaleFloor = 100'000.0f;

// The lines of a chart: one per series, the primary in the accent colour and filled.
std::vector<ChartLine> chart_lines(const std::deque<ResourceSample>& history, ChartKind kind, Hsla accent, Hsla muted);
// The highest present value over every series of the chart, from start; NaN skipped.
float chart_scale_max(const std::deque<ResourceSample>& history, ChartKind kind, float start);
// 100 for percentages; for rates 1.15 times the highest value, at least the kind's floor.
float chart_scale(const std::deque<ResourceSample>& history, ChartKind kind);
// A point for every present value, the newest at the right edge, 90 slots across the width.
std::vector<ChartPoint> chart_points(const std::vector<std::optional<float>>& values, const ChartRect& bounds,
                                     double step, float max);

// What the painter draws, in order: the grid rectangles, then per line its fill (closed through
// the bottom edge) and its stroke.
struct ChartShape {
    std::vector<ChartPoint> points;
    Hsla colour;
    bool fill = false;  // a closed area; else a stroke kStrokeWidth wide
};
struct ChartPlan {
    std::vector<ChartRect> grid;
    Hsla grid_colour;
    std::vector<ChartShape> shapes;
};
ChartPlan plan_chart(const ChartRect& bounds, const std::vector<ChartLine>& lines, float max,
                     const std::optional<Hsla>& grid);

}  // namespace korvix
