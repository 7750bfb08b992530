#pragma once
// SIGTERM, SIGINT and SIGHUP end the program the normal way: the handler only writes a byte to a
// pipe, and the event loop turns it into a call on the UI thread.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace korvix {

class QuitSignals final : public QObject {
    Q_OBJECT
public:
    // on_signal runs on the UI thread, once per burst of signals. Only one instance may exist.
    explicit QuitSignals(std::function<void()> on_signal, QObject* parent = nullptr);
    ~QuitSignals() override;
    // False when the pipe or the handlers could not be set up (the program then runs without).
    bool active() const { return notifier_ != nullptr; }

private:
    std::function<void()> on_signal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace korvix
