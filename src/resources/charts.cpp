/*
 * Maps each chart kind to its series, titles, window layouts, texts and paint geometry, all as
 * pure functions. Every series is a MetricSeries: a label, a sample accessor, a formatter and a
 * primary flag. A history of samples goes through chart_series into chart_lines, which builds one
 * optional value per sample per series. chart_scale picks the vertical maximum, and plan_chart
 * turns the lines into grid rectangles and filled or stroked shapes through chart_points. The
 * lines, the scale and the legend all read the table in chart_series, so a change there moves all
 * three together.
 */
#include "resources/charts.h"

#include <algorithm>
#include <cmath>

#include "resources/format.h"

namespace korvix {
namespace {

// Narrows a sample's optional double rates to the float the series use; an absent value stays
// absent.
std::optional<float> to_float(const std::optional<double>& v) {
    if (!v) return std::nullopt;
    return static_cast<float>(*v);
}

// Memory in use as a percentage, 0 without a total (the texts show 0% where a chart has a gap).
float ram_percent_or_zero(const ResourceSample& s) { return sample_ram_percent(s).value_or(0.0f); }

}  // namespace

std::optional<float> sample_cpu_percent(const ResourceSample& s) { return s.cpu; }
std::optional<float> sample_ram_percent(const ResourceSample& s) {
    // A zero total would divide by zero, so the value is absent and the chart shows a gap there.
    if (s.mem_total == 0) return std::nullopt;
    // Computed in float: 4,000,000,000 used of 16,000,000,000 gives 25.
    return static_cast<float>(s.mem_used) / static_cast<float>(s.mem_total) * 100.0f;
}
std::optional<float> sample_disk_read(const ResourceSample& s) { return to_float(s.disk_read); }
std::optional<float> sample_disk_write(const ResourceSample& s) { return to_float(s.disk_write); }
std::optional<float> sample_net_down(const ResourceSample& s) { return to_float(s.net_down); }
std::optional<float> sample_net_up(const ResourceSample& s) { return to_float(s.net_up); }

// Order matters because plan_chart draws lines in this order. The first series of each kind is
// primary (accent colour, filled) and the second is not.
std::vector<MetricSeries> chart_series(ChartKind kind) {
    const MetricSeries cpu{"CPU", sample_cpu_percent, format_percent_value, true};
    switch (kind) {
        case ChartKind::Cpu: return {cpu};
        case ChartKind::Ram: return {{"RAM", sample_ram_percent, format_percent_value, true}};
        // Same accessor as the Ram kind, but not primary, so RAM is drawn as a muted unfilled line
        // under CpuRam.
        case ChartKind::CpuRam: return {cpu, {"RAM", sample_ram_percent, format_percent_value, false}};
        case ChartKind::Disk:
            return {{"Read", sample_disk_read, format_rate_value, true},
                    {"Write", sample_disk_write, format_rate_value, false}};
        case ChartKind::Net:
            return {{"Down", sample_net_down, format_rate_value, true},
                    {"Up", sample_net_up, format_rate_value, false}};
    }
    // Reached only for a value outside the five enumerators; such a value falls back to the CPU
    // series.
    return {cpu};
}

std::string_view chart_title(ChartKind kind) {
    switch (kind) {
        case ChartKind::Cpu: return "CPU";
        case ChartKind::Ram: return "RAM";
        case ChartKind::CpuRam: return "CPU and RAM";
        case ChartKind::Disk: return "Disk I/O";
        case ChartKind::Net: return "Network I/O";
    }
    // Empty title for a value outside the enumerators.
    return "";
}

std::vector<ChartKind> monitor_charts(MonitorKind kind) {
    switch (kind) {
        // Summary stacks four separate charts in this order.
        case MonitorKind::Summary: return {ChartKind::Cpu, ChartKind::Ram, ChartKind::Disk, ChartKind::Net};
        case MonitorKind::Cpu: return {ChartKind::Cpu};
        case MonitorKind::CpuRam: return {ChartKind::CpuRam};
        case MonitorKind::Ram: return {ChartKind::Ram};
        case MonitorKind::Disk: return {ChartKind::Disk};
        case MonitorKind::Net: return {ChartKind::Net};
        case MonitorKind::Processes: return {};
    }
    return {};
}

std::string_view monitor_window_title(MonitorKind kind) {
    switch (kind) {
        case MonitorKind::Summary: return "Resources summary";
        case MonitorKind::Cpu: return "CPU";
        case MonitorKind::CpuRam: return "CPU and RAM";
        case MonitorKind::Ram: return "RAM";
        case MonitorKind::Disk: return "Disk I/O";
        case MonitorKind::Net: return "Network I/O";
        case MonitorKind::Processes: return "Processes";
    }
    return "";
}

PopoutSize monitor_window_size(MonitorKind kind) {
    switch (kind) {
        // Fields are width, height, minimum width and minimum height; Summary is tall enough to
        // hold its four charts.
        case MonitorKind::Summary: return {340, 700, 240, 360};
        case MonitorKind::Cpu:
        case MonitorKind::Ram: return {320, 190, 240, 150};
        case MonitorKind::CpuRam:
        case MonitorKind::Disk:
        case MonitorKind::Net: return {320, 210, 240, 170};
        case MonitorKind::Processes: return {480, 560, 240, 280};
    }
    // A value outside the enumerators gets the size of the two-series rate windows.
    return {320, 210, 240, 170};
}

// ---- Texts ----

std::string chart_headline_text(ChartKind kind, const std::optional<ResourceSample>& s, bool bits) {
    // With no sample yet the headline reads n/a. With a sample, a zero memory total shows 0%
    // through ram_percent_or_zero. Disk and Net show only read or down here; write and up go to
    // the detail text.
    if (!s) return kNotAvailable;
    switch (kind) {
        case ChartKind::Cpu: return format_percent(s->cpu);
        case ChartKind::Ram: return format_percent(ram_percent_or_zero(*s));
        // Example: cpu 42.4 and RAM 25.0 give "42% / 25%".
        case ChartKind::CpuRam: return format_percent(s->cpu) + " / " + format_percent(ram_percent_or_zero(*s));
        case ChartKind::Disk: return format_rate(s->disk_read, bits) + " read";
        case ChartKind::Net: return format_rate(s->net_down, bits) + " down";
    }
    return kNotAvailable;
}

std::string chart_detail_text(ChartKind kind, const std::optional<ResourceSample>& s, bool bits) {
    // The detail is empty rather than n/a when there is no sample yet.
    if (!s) return {};
    // Built before the switch even for Disk and Net, which never use it.
    const std::string memory = format_size(s->mem_used) + " of " + format_size(s->mem_total);
    switch (kind) {
        case ChartKind::Cpu: return std::to_string(s->cpu_count) + " cores";
        case ChartKind::Ram: return memory;
        // Example: 8 cores with 4e9 of 16e9 bytes gives "8 cores, 4.00 GB of 16.0 GB".
        case ChartKind::CpuRam: return std::to_string(s->cpu_count) + " cores, " + memory;
        case ChartKind::Disk: return format_rate(s->disk_write, bits) + " write";
        case ChartKind::Net: return format_rate(s->net_up, bits) + " up";
    }
    return {};
}

std::string sidebar_value_text(ChartKind kind, const std::optional<ResourceSample>& s, bool bits) {
    if (!s) return kNotAvailable;
    switch (kind) {
        case ChartKind::Cpu:
        // The CpuRam sidebar row shows only the CPU part.
        case ChartKind::CpuRam: return format_percent(s->cpu);
        case ChartKind::Ram: return format_percent(ram_percent_or_zero(*s));
        case ChartKind::Disk:
            // An absent read means the disks could not be read, so the row shows n/a. A missing
            // write alone counts as 0: read 1500 and write 500 give "2.00 KB/s".
            if (!s->disk_read) return kNotAvailable;
            return format_rate(*s->disk_read + s->disk_write.value_or(0.0), bits);
        case ChartKind::Net: return format_rate(s->net_down, bits);
    }
    return kNotAvailable;
}

std::string legend_text(const MetricSeries& series, const std::optional<ResourceSample>& newest, bool bits) {
    // With no sample the value is absent and the formatter supplies n/a, giving "RAM n/a".
    const std::optional<float> value = newest ? series.value(*newest) : std::nullopt;
    return std::string(series.label) + " " + series.format(value, bits);
}

// ---- Geometry ----

std::vector<ChartLine> chart_lines(const std::deque<ResourceSample>& history, ChartKind kind, Hsla accent, Hsla muted) {
    // Absent values are kept as empty entries rather than dropped, so each index still matches its
    // sample in the history.
    std::vector<ChartLine> lines;
    for (const MetricSeries& series : chart_series(kind)) {
        ChartLine line;
        line.values.reserve(history.size());
        for (const ResourceSample& s : history) line.values.push_back(series.value(s));
        // The primary series takes the accent colour and a fill; any other takes the muted colour,
        // unfilled.
        line.colour = series.primary ? accent : muted;
        line.fill = series.primary;
        lines.push_back(std::move(line));
    }
    return lines;
}

float chart_scale_max(const std::deque<ResourceSample>& history, ChartKind kind, float start) {
    float best = start;
    const std::vector<MetricSeries> series = chart_series(kind);
    for (const ResourceSample& s : history)
        for (const MetricSeries& m : series)
            if (const auto v = m.value(s); v && !std::isnan(*v)) best = std::max(best, *v);
    // An empty history returns start unchanged.
    return best;
}

float chart_scale(const std::deque<ResourceSample>& history, ChartKind kind) {
    // Percentage kinds always use the fixed scale of 100.
    if (kind == ChartKind::Cpu || kind == ChartKind::Ram || kind == ChartKind::CpuRam) return 100.0f;
    const float floor = kind == ChartKind::Disk ? kDiskScaleFloor : kNetScaleFloor;
    // The 1.15 headroom puts the peak below the top edge, and the floor keeps a quiet chart from
    // blowing up noise. Example: a disk peak of 2,000,000 gives 2,300,000; a net peak of 50,000
    // gives 57,500, which is below the floor, so 100,000.
    return std::max(chart_scale_max(history, kind, 0.0f) * 1.15f, floor);
}

std::vector<ChartPoint> chart_points(const std::vector<std::optional<float>>& values, const ChartRect& b, double step,
                                     float max) {
    std::vector<ChartPoint> points;
    points.reserve(values.size());
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i) {
        if (!values[i]) continue;
        // The newest value (i = n-1) sits on the right edge, and each older one is one step
        // further left. With n=3 and step 2, x is right edge minus 4, minus 2, then the edge
        // itself.
        const double x = b.left + b.width - step * static_cast<double>(n - 1 - i);
        // A NaN ratio clamps to the bottom, never outside the chart.
        const double ratio = static_cast<double>(*values[i]) / static_cast<double>(max);
        // Ratios above 1 clamp to the top. Negative ratios and NaN (NaN > 0 is false) go to the
        // bottom.
        const double clamped = ratio > 0.0 ? std::min(ratio, 1.0) : 0.0;
        // Screen y grows downward. With top 10, height 100 and ratio 0.25, y = 10 + 100 - 25 = 85.
        points.push_back({x, b.top + b.height - clamped * b.height});
    }
    return points;
}

ChartPlan plan_chart(const ChartRect& b, const std::vector<ChartLine>& lines, float max,
                     const std::optional<Hsla>& grid) {
    ChartPlan plan;
    // The negated comparisons also reject a NaN max. A non-positive max, or bounds of 2 pixels or
    // less, yield an empty plan.
    if (!(max > 0.0f) || !(b.width > 2.0) || !(b.height > 2.0)) return plan;
    if (grid) {
        plan.grid_colour = *grid;
        // Three one-pixel rules at quarter, half and three-quarter height across the full width.
        for (double f : {0.25, 0.5, 0.75}) plan.grid.push_back({b.left, b.top + b.height * f, b.width, 1.0});
    }
    // kChartSlots values span kChartSlots-1 gaps: a width of 178 gives a step of 2.
    const double step = b.width / static_cast<double>(kChartSlots - 1);
    for (const ChartLine& line : lines) {
        // A line needs two values, and after gaps are dropped still two points. A lone present
        // value is not drawn.
        if (line.values.size() < 2) continue;
        std::vector<ChartPoint> points = chart_points(line.values, b, step, max);
        if (points.size() < 2) continue;
        if (line.fill) {
            ChartShape area;
            area.fill = true;
            area.colour = line.colour.with_alpha_factor(kFillAlpha);
            area.points.reserve(points.size() + 2);
            // The area runs from the bottom under the first point, along the curve, then back down
            // under the last point.
            area.points.push_back({points.front().x, b.top + b.height});
            area.points.insert(area.points.end(), points.begin(), points.end());
            area.points.push_back({points.back().x, b.top + b.height});
            plan.shapes.push_back(std::move(area));
        }
        // Pushed after its fill, so the stroke is painted over its area. points is moved only
        // after being copied into the area.
        plan.shapes.push_back(ChartShape{std::move(points), line.colour, false});
    }
    return plan;
}

}  // namespace korvix
