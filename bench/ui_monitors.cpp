// Drawing the resource monitors offscreen: a frame of the summary window (four charts of 90
// samples) at device pixel ratio 2, and a redraw of the sidebar's resources panel after a new
// sample. Targets: the summary frame under 5 ms; the panel under 2 ms per redraw.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>

#include "../tests/core/state_fakes.h"
#include "qt_main.h"
#include "ui/kit/theme_global.h"
#include "ui/monitors/monitor_view.h"
#include "ui/monitors/sidebar_resources.h"

namespace korvix {
namespace {

ResourceSample wave(int i) {
    ResourceSample s;
    s.cpu = 30 + 25 * std::sin(i / 7.0f);
    s.cpu_count = 8;
    s.mem_total = 16'000'000'000;
    s.mem_used = 9'000'000'000;
    s.disk_read = 2e6 + 1.5e6 * std::sin(i / 5.0);
    s.disk_write = 5e5 + 4e5 * std::cos(i / 3.0);
    s.net_down = 3e5 + 2e5 * std::sin(i / 4.0);
    s.net_up = 5e4 + 3e4 * std::cos(i / 6.0);
    return s;
}

void BM_PaintSummary(benchmark::State& state) {
    install_theme(Theme::dark());
    testing::Harness h;
    AppState& app = h.make();
    for (int i = 0; i < 90; ++i) h.feed->push_sample(wave(i));
    MonitorView view(app, MonitorKind::Summary);
    view.resize(340, 700);
    view.show();
    QApplication::processEvents();
    QImage img(QSize(340, 700) * 2, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2.0);
    int i = 90;
    for (auto _ : state) {
        h.feed->push_sample(wave(i++));
        view.render(&img);
    }
}
BENCHMARK(BM_PaintSummary)->Unit(benchmark::kMillisecond);

void BM_SidebarPanel(benchmark::State& state) {
    install_theme(Theme::dark());
    SidebarResourcesPanel panel([](MonitorKind) {});
    panel.resize(260, panel.sizeHint().height());
    panel.show();
    SidebarResourcesInput in;
    for (int i = 0; i < 90; ++i) in.samples.push_back(wave(i));
    QImage img(panel.size() * 2, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2.0);
    int i = 90;
    for (auto _ : state) {
        in.samples.pop_front();
        in.samples.push_back(wave(i++));
        panel.sync(in);
        panel.render(&img);
    }
}
BENCHMARK(BM_SidebarPanel)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvix

int main(int argc, char** argv) { return korvix::bench::run_qt_benchmarks(argc, argv); }
