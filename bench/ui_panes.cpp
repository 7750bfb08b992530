// The panes area of a window with nine live terminal views, offscreen.
// Targets: a relayout of nine panes under 1 ms; a divider dragged across the window at 60 moves
// a second costs far less than a frame, with at most one console resize per pane per frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <map>
#include <memory>

#include "../tests/core/state_fakes.h"
#include "qt_main.h"
#include "terminal/theme_colors.h"
#include "terminal/view/view.h"
#include "ui/kit/theme_global.h"
#include "ui/panes/panes_area.h"
#include "ui/panes/split_view.h"
#include "viewmodel/panes_view.h"
#include "viewmodel/split_geometry.h"
#include "viewmodel/window_view_model.h"

namespace korvix {
namespace {

using testing::pane;
using testing::store_with;
using testing::workspace;

// A window of 1600 x 1000 showing one workspace of `panes` terminals, each a real view whose
// console resizes are counted.
struct Bench {
    explicit Bench(unsigned panes, LayoutMode mode) {
        install_theme(Theme::dark());
        std::vector<Pane> list;
        for (unsigned i = 0; i < panes; ++i) list.push_back(pane("p" + std::to_string(i)));
        Workspace ws = workspace("w1", list);
        ws.layout = mode;
        state = &h.make(store_with({ws}));
        session::TerminalConfig config;
        config.font_family = "DejaVu Sans Mono";
        config.colors = terminal_palette(true);
        for (unsigned i = 0; i < panes; ++i) {
            const std::string id = "p" + std::to_string(i);
            auto view = std::make_unique<TerminalView>(config, nullptr, [](std::string_view) {});
            view->on_resize([this](uint64_t, uint64_t) { ++console_resizes; });
            views[id] = std::move(view);
        }
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        PanesServices services;
        services.terminal_view = [this](const std::string& id) -> QWidget* {
            auto it = views.find(id);
            return it == views.end() ? nullptr : it->second.get();
        };
        area = new PanesArea(*state, services, window.get());
        column->addWidget(area);
        window->resize(1600, 1000);
        window->show();
        for (int i = 0; i < 100 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        sync();
        paint();
    }
    ~Bench() {
        window.reset();
        views.clear();
    }
    void sync() { area->sync(build_window_view_model(*state, "main", 1000.0f)); }
    // One frame: every view paints (and resizes its console when its grid changed).
    void paint() {
        for (auto& [id, v] : views) v->repaint();
    }

    testing::Harness h;
    AppState* state = nullptr;
    std::map<std::string, std::unique_ptr<TerminalView>> views;
    std::unique_ptr<QWidget> window;
    PanesArea* area = nullptr;
    int console_resizes = 0;
};

void BM_SplitGeometryNinePanes(benchmark::State& state) {
    const SplitNode tree = build_split_tree(LayoutMode::Grid, 9, std::nullopt);
    for (auto _ : state) benchmark::DoNotOptimize(layout_split_tree(tree, PxRect{0, 0, 1600, 960}));
}
BENCHMARK(BM_SplitGeometryNinePanes);

// A layout change of nine panes: the view model, the cells and the views placed anew.
void BM_RelayoutNinePanes(benchmark::State& state) {
    Bench b(9, LayoutMode::Grid);
    bool columns = false;
    for (auto _ : state) {
        columns = !columns;
        b.state->set_layout("w1", columns ? LayoutMode::Columns : LayoutMode::Grid);
        b.sync();
    }
}
BENCHMARK(BM_RelayoutNinePanes)->Unit(benchmark::kMicrosecond);

// A refresh that changes nothing (another window's change, a title tick).
void BM_IdleSyncNinePanes(benchmark::State& state) {
    Bench b(9, LayoutMode::Grid);
    const int before = b.console_resizes;
    for (auto _ : state) b.sync();
    state.counters["console_resizes"] = static_cast<double>(b.console_resizes - before);
}
BENCHMARK(BM_IdleSyncNinePanes)->Unit(benchmark::kMicrosecond);

// One frame of a divider drag: a pointer move (the ratio changes), the coalesced refresh and one
// paint of every view. Two panes side by side plus a main-left layout of nine.
void divider_drag(benchmark::State& state, unsigned panes, LayoutMode mode) {
    Bench b(panes, mode);
    SplitDivider* divider = b.area->split_view()->divider();
    QWidget* split = b.area->split_view();
    const int y = split->height() / 2;
    int frames = 0;
    int step = 0;
    const int before = b.console_resizes;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), divider->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(divider, &press);
    for (auto _ : state) {
        // Across the window and back, 60 steps each way: one second of moves at 60 a second.
        const int x = static_cast<int>(split->width() * (0.2 + 0.6 * std::abs((step++ % 120) - 60) / 60.0));
        const QPointF global = split->mapToGlobal(QPointF(x, y));
        QMouseEvent move(QEvent::MouseMove, divider->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(divider, &move);
        b.sync();
        b.paint();
        ++frames;
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), divider->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(divider, &release);
    state.counters["console_resizes_per_pane_per_frame"] =
        frames ? static_cast<double>(b.console_resizes - before) / (frames * static_cast<double>(panes)) : 0.0;
}

void BM_DividerDragTwoPanes(benchmark::State& state) { divider_drag(state, 2, LayoutMode::Columns); }
void BM_DividerDragNinePanes(benchmark::State& state) { divider_drag(state, 9, LayoutMode::MainLeft); }
BENCHMARK(BM_DividerDragTwoPanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DividerDragNinePanes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvix

int main(int argc, char** argv) { return korvix::bench::run_qt_benchmarks(argc, argv); }
