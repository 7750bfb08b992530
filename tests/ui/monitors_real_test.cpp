// The processes pop-out over the real /proc: a busy process pinned to one processor shows near
// 100 % of one core.
#include <QProcess>
#include <QStandardPaths>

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
    float seen = -1;
    // The first snapshot has no baseline; real figures arrive every 2 s after it.
    const bool found = wait_until(
        [&] {
            for (const ProcessListRow& r : view->shown())
                if (r.id_text == std::to_string(pid)) {
                    seen = r.cpu;
                    return r.name == "yes" && r.cpu >= 80.0f && r.cpu <= 110.0f;
                }
            return false;
        },
        15000);
    busy.kill();
    busy.waitForFinished(5000);
    EXPECT_TRUE(found) << "yes (pid " << pid << ") last read " << seen << "%";
}

}  // namespace
}  // namespace korvix::uitest
