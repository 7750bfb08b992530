#include "ui/qt_ports.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "ui/kit/theme_global.h"
#include "ui/system_appearance.h"

namespace korvix {
namespace {

class QtTimerHandle final : public TimerHandle {
public:
    explicit QtTimerHandle(QTimer* timer) : timer_(timer) {}
    ~QtTimerHandle() override {
        // deleteLater: the handle may be dropped while its timer's callback is still running.
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
    }

private:
    QPointer<QTimer> timer_;
};

}  // namespace

// ---- Scheduler ----

QtScheduler::QtScheduler() : owner_(std::make_unique<QObject>()) {}
QtScheduler::~QtScheduler() = default;

std::unique_ptr<TimerHandle> QtScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> fn) {
    auto* timer = new QTimer(owner_.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    const auto ms = delay.count() < 0 ? 0 : delay.count();
    timer->start(static_cast<int>(std::min<long long>(ms, 0x7fffffff)));
    return std::make_unique<QtTimerHandle>(timer);
}

// ---- Background jobs ----

QtJobRunner::QtJobRunner() { pool_.setMaxThreadCount(std::max(2, QThread::idealThreadCount())); }

QtJobRunner::~QtJobRunner() {
    alive_.reset();
    pool_.waitForDone();
}

void QtJobRunner::wait_for_jobs() { pool_.waitForDone(); }

void QtJobRunner::run(std::function<std::function<void()>()> job) {
    std::weak_ptr<char> alive = alive_;
    (void)QtConcurrent::run(&pool_, [job = std::move(job), alive] {
        std::function<void()> done = job();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || !done) return;
        QMetaObject::invokeMethod(
            app,
            [done = std::move(done), alive] {
                if (alive.lock()) done();
            },
            Qt::QueuedConnection);
    });
}

// ---- Theme ----

QtThemeInstaller::QtThemeInstaller(std::function<bool()> system_is_light)
    : system_is_light_(std::move(system_is_light)) {
    if (!system_is_light_) system_is_light_ = [] { return korvix::system_is_light(); };
}

Theme QtThemeInstaller::install(ThemeMode mode) {
    const bool light = mode == ThemeMode::System && system_is_light_();
    const Theme theme = choose_theme(mode, light);
    install_theme(theme);
    return theme;
}

Theme QtThemeInstaller::current() const { return current_theme(); }

// ---- Terminals ----

Result<std::unique_ptr<TerminalSession>> FunctionTerminalLauncher::start(const TerminalSettings& settings,
                                                                         const Theme& theme, const std::string& folder,
                                                                         const std::string& pane_id,
                                                                         std::function<void()> on_exit) {
    if (!start_) return Error(kUnavailable);
    return start_(settings, theme, folder, pane_id, std::move(on_exit));
}

}  // namespace korvix
