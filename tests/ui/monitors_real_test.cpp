// The processes pop-out over the real /proc: a busy process pinned to one processor shows near
// 100 % of one core.
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app_test_util.h"
#include "ui/monitors/popouts.h"
#include "ui/monitors/processes_view.h"

namespace korvix::uitest {
namespace {

TEST_F(ProgramTest, ProcessesViewShowsABusyProcess) {
    if (QStandardPaths::findExecutable("taskset").isEmpty()) GTEST_SKIP() << "taskset is not installed";
    ProgramOptions o = options();
    o.open_popout = nullptr;
    start(std::move(o));

    QProcess busy;
    busy.setStandardOutputFile(QProcess::nullDevice());
    busy.start("taskset", {"-c", "0", "yes"});
    ASSERT_TRUE(busy.waitForStarted(5000));
    const auto pid = static_cast<uint32_t>(busy.processId());

    program->dispatch(Action::PopOutProcesses, "");
    auto* view = qobject_cast<ProcessesView*>(program->popout_windows()->window(MonitorKind::Processes)->view());
    ASSERT_NE(view, nullptr);
    view->toggle_group();  // one row per process, so other programs' "yes" do not add up

    // The truth: the processor time the kernel gives the process between two snapshots. On an
    // idle machine that is about 100 %; on a busy one less, and the view must say the same.
    auto ticks = [&]() -> double {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stod(field);
            if (i == 15) stime = std::stod(field);
        }
        return utime + stime;
    };
    auto row_cpu = [&]() -> std::optional<float> {
        for (const ProcessListRow& r : view->shown())
            if (r.id_text == std::to_string(pid) && r.name == "yes") return r.cpu;
        return std::nullopt;
    };
    const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::optional<float> last;
    std::optional<std::pair<double, QElapsedTimer>> mark;
    int compared = 0;
    QElapsedTimer deadline;
    deadline.start();
    while (compared < 2 && deadline.elapsed() < 20000) {
        QTest::qWait(10);
        const std::optional<float> now = row_cpu();
        if (!now || now == last) continue;
        last = now;
        // A new snapshot: compare with what the kernel counted since the previous one.
        if (mark && *now > 0.0f) {
            const double seconds = mark->second.nsecsElapsed() / 1e9;
            const double truth = 100.0 * (ticks() - mark->first) / hz / seconds;
            EXPECT_NEAR(*now, truth, 15.0) << "view " << *now << "% kernel " << truth << "%";
            EXPECT_GT(*now, 20.0f);
            ++compared;
        }
        QElapsedTimer t;
        t.start();
        mark.emplace(ticks(), t);
    }
    busy.kill();
    busy.waitForFinished(5000);
    EXPECT_EQ(compared, 2) << "the view never showed yes (pid " << pid << ") with a figure";
}

}  // namespace
}  // namespace korvix::uitest
