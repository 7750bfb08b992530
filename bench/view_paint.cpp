// Painting a 200 x 50 grid of coloured text offscreen: the renderer alone (a full repaint
// into an image), and the terminal view's frames (every row changed, one row changed, cursor
// only). Target: a full repaint under 4 ms.
#include "terminal/view/render.h"
#include "terminal/view/view.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QWindow>
#include <cstdio>
#include <string_view>

#include "qt_main.h"
#include "streams.h"
#include "terminal/theme_colors.h"

namespace korvix {
namespace {

constexpr size_t kCols = 200, kRows = 50;

// A screen of coloured words, as the SGR stream leaves it.
void fill_screen(TerminalCore& core) {
    core.process_output(bench::generate_stream(bench::Stream::Sgr, 64 * 1024, kCols, kRows));
}

void BM_RendererFullRepaint(benchmark::State& state) {
    TerminalCore core(kCols, kRows, std::make_shared<TerminalEventQueue>(), 10000, CursorStyle::Block, false);
    fill_screen(core);
    GridRenderer renderer;
    renderer.set_font("DejaVu Sans Mono", 13.0f, 1.25f);
    const float cw = renderer.cell_width(), ch = renderer.cell_height();
    const int w = static_cast<int>(16 + kCols * cw), h = static_cast<int>(16 + kRows * ch);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    const ColorTable table = color_table_from_palette(terminal_palette(true));
    for (auto _ : state) {
        std::lock_guard lock(core.mutex());
        const FrameColors colors = FrameColors::build(table, core.term().dynamic_colors());
        QPainter p(&image);
        renderer.paint_rows(p, core.term(), colors, GridPlacement{8, 8, cw, ch}, GridOverlay{}, 0, kRows, 0,
                            static_cast<float>(w));
    }
    state.counters["cells"] = static_cast<double>(kCols * kRows);
}
BENCHMARK(BM_RendererFullRepaint)->Unit(benchmark::kMillisecond);

// The view in a window of 200 x 50 cells; `lines` new lines arrive before each frame.
void view_frames(benchmark::State& state, int lines) {
    session::TerminalConfig config;
    config.font_family = "DejaVu Sans Mono";
    config.colors = terminal_palette(true);
    TerminalView view(config, nullptr, [](std::string_view) {});
    GridRenderer probe;
    probe.set_font("DejaVu Sans Mono", 13.0f, 1.25f);
    view.resize(static_cast<int>(16 + kCols * probe.cell_width() + 1),
                static_cast<int>(16 + kRows * probe.cell_height() + 1));
    view.show();
    for (int i = 0; i < 100 && !(view.windowHandle() && view.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    view.setFocus();
    view.repaint();
    fill_screen(view.core());
    view.repaint();
    const std::string line =
        "\x1b[32mgreen\x1b[0m \x1b[1;38;5;202mbold\x1b[0m plain text " + std::string(150, 'x') + "\r\n";
    for (auto _ : state) {
        for (int i = 0; i < lines; ++i) view.core().process_output(line);
        view.repaint();
    }
    state.counters["rows"] = static_cast<double>(view.rows_painted_last());
}

void BM_ViewFrameScrolled(benchmark::State& state) { view_frames(state, 1); }
void BM_ViewFrameCursorOnly(benchmark::State& state) { view_frames(state, 0); }
BENCHMARK(BM_ViewFrameScrolled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFrameCursorOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvix

int main(int argc, char** argv) {
    // The end-to-end measurement (tests/e2e/terminal_perf.sh) cats the core benchmark's own
    // plain stream: --write-plain-stream PATH writes its 32 MiB and exits.
    if (argc == 3 && std::string_view(argv[1]) == "--write-plain-stream") {
        const std::string s = korvix::bench::generate_stream(korvix::bench::Stream::Plain, size_t{32} << 20);
        std::FILE* f = std::fopen(argv[2], "wb");
        if (!f || std::fwrite(s.data(), 1, s.size(), f) != s.size() || std::fclose(f) != 0) return 1;
        return 0;
    }
    return korvix::bench::run_qt_benchmarks(argc, argv);
}
