// Typing into a text field that holds 1,000 characters, offscreen: each key is handled (edit,
// layout, scrolling, the Changed event to a receiver that copies the text) and the field is
// repainted at once. Target: under 1 ms per key.
#include "ui/kit/text_input.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <string>

#include "qt_main.h"
#include "ui/kit/theme_global.h"

namespace korvix {
namespace {

// A name-like text of 1,000 characters, some of them outside ASCII.
std::string long_text() {
    std::string s;
    while (s.size() < 990) s += "workspace n\u00E4me \u2192 ";
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < s.size() && chars < 1000; ++i) {
        out += s[i];
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++chars;
    }
    while (chars++ < 1000) out += 'x';
    return out;
}

void send_key(QWidget* w, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// Types a letter and takes it back with Backspace, so the field stays at 1,000 characters; every
// key is followed by a repaint. `caret_at_start` types at the start instead of the end.
void typing(benchmark::State& state, bool caret_at_start) {
    install_theme(Theme::dark());
    TextInput field(long_text(), QStringLiteral("Name"), false, false);
    QFont font = field.font();
    font.setPixelSize(13);
    field.setFont(font);
    size_t received = 0;
    QObject::connect(&field, &TextInput::text_event,
                     [&received](const TextInputEvent& e) { received += std::string(e.text).size(); });
    field.resize(240, 28);
    field.show();
    for (int i = 0; i < 100 && !(field.windowHandle() && field.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    field.activateWindow();
    field.setFocus();
    if (caret_at_start) send_key(&field, Qt::Key_Home, {});
    field.repaint();
    for (auto _ : state) {
        send_key(&field, Qt::Key_A, QStringLiteral("a"));
        field.repaint();
        send_key(&field, Qt::Key_Backspace, {});
        field.repaint();
    }
    state.SetItemsProcessed(state.iterations() * 2);  // keys
    state.counters["key_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["chars"] = 1000;
    benchmark::DoNotOptimize(received);
}

void BM_TypeAtEndOf1000Chars(benchmark::State& state) { typing(state, false); }
void BM_TypeAtStartOf1000Chars(benchmark::State& state) { typing(state, true); }
BENCHMARK(BM_TypeAtEndOf1000Chars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAtStartOf1000Chars)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvix

int main(int argc, char** argv) { return korvix::bench::run_qt_benchmarks(argc, argv); }
