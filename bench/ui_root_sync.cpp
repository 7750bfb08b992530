// A main window with 50 workspaces of 10 terminals each, offscreen: building its record, a sync
// after a change, a sync after none (which must touch no widget), and typing into its rename
// field of 1,000 characters. Targets: build and sync under 2 ms; under 1 ms per key.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include "../tests/core/state_fakes.h"
#include "qt_main.h"
#include "ui/kit/text_input.h"
#include "ui/kit/theme_global.h"
#include "ui/root.h"
#include "ui/sidebar/sidebar.h"
#include "viewmodel/window_view_model.h"

namespace korvix {
namespace {

using testing::Harness;

StoreData big_store() {
    std::vector<Workspace> list;
    for (int w = 0; w < 50; ++w) {
        std::vector<Pane> panes;
        for (int p = 0; p < 10; ++p) {
            Pane pane = testing::pane(testing::numbered(testing::numbered("p", w) + "_", p),
                                      static_cast<PaneColor>(p % kPaneColorCount));
            pane.name = p % 3 == 0 ? "" : "terminal " + std::to_string(p);
            pane.note = p % 2 == 0 ? "a note\nwith two lines" : "";
            panes.push_back(std::move(pane));
        }
        Workspace ws = testing::workspace("w" + std::to_string(w), std::move(panes), "main", w % 7 == 6);
        ws.name = "Workspace number " + std::to_string(w);
        list.push_back(std::move(ws));
    }
    StoreData data = testing::store_with(std::move(list), {{"main", "w0"}});
    data.settings.workspaces.autoColor = false;
    return data;
}

struct Window {
    Harness h;
    std::unique_ptr<Root> root;
    Window() {
        h.make(big_store());
        h.state->register_window("main");
        root = std::make_unique<Root>(*h.state, "main");
        root->resize(1280, 800);
        root->show();
        root->sync();
        QCoreApplication::processEvents();
    }
};

void BM_BuildViewModel(benchmark::State& state) {
    Window w;
    for (auto _ : state) benchmark::DoNotOptimize(build_window_view_model(*w.h.state, "main", 800.0f));
}
BENCHMARK(BM_BuildViewModel)->Unit(benchmark::kMicrosecond);

// Each round renames the active workspace: the record differs, the sidebar updates one row.
void BM_SyncAfterAChange(benchmark::State& state) {
    Window w;
    int n = 0;
    for (auto _ : state) {
        w.h.state->rename_workspace("w0", (n++ % 2) ? "Alpha" : "Beta");
        w.root->sync();
    }
    state.counters["changes"] = w.root->sync_changes();
}
BENCHMARK(BM_SyncAfterAChange)->Unit(benchmark::kMicrosecond);

// Each round selects another workspace: the terminal entries and the active rows change.
void BM_SyncAfterSelecting(benchmark::State& state) {
    Window w;
    int n = 0;
    for (auto _ : state) {
        w.h.state->select_workspace((n++ % 2) ? "w0" : "w1");
        w.root->sync();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_SyncAfterSelecting)->Unit(benchmark::kMicrosecond);

// Nothing changed: the record is built and compared, and no widget is touched.
void BM_SyncWithoutChange(benchmark::State& state) {
    Window w;
    const int before = w.root->sync_changes();
    for (auto _ : state) w.root->sync();
    if (w.root->sync_changes() != before) state.SkipWithError("an idle sync changed widgets");
}
BENCHMARK(BM_SyncWithoutChange)->Unit(benchmark::kMicrosecond);

// The rename field in its row, 1,000 characters long: a letter and a Backspace per round, each
// followed by a repaint of the field.
void BM_TypeIntoTheRenameField(benchmark::State& state) {
    Window w;
    std::string name;
    while (name.size() < 1000) name += "name \xC3\xA9 ";
    name.resize(1000);
    w.h.state->set_current_window("main");
    w.h.state->open_editor(EditTarget::workspace("w0"));
    w.root->sync();
    TextInput* input = w.root->rename_input();
    if (!input) {
        state.SkipWithError("no rename field");
        return;
    }
    input->set_text(name);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(input, &letter);
        input->repaint();
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QCoreApplication::sendEvent(input, &back);
        input->repaint();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TypeIntoTheRenameField)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvix

int main(int argc, char** argv) {
    return korvix::bench::run_qt_benchmarks(argc, argv, [] { korvix::install_theme(korvix::Theme::dark()); });
}
