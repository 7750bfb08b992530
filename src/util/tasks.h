#pragma once
// Timers and background jobs as the plain core sees them; the program serves them with the UI
// framework's, tests with fakes. Every callback runs on the UI thread.
#include <chrono>
#include <functional>
#include <memory>

namespace korvix {

// A pending timer; dropping the handle cancels it. A handle may be dropped from inside its own
// callback.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs fn once on the UI thread after the delay, unless the handle is dropped first.
    virtual std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
};

class JobRunner {
public:
    virtual ~JobRunner() = default;
    // Runs job on a background thread; the callback it returns then runs on the UI thread.
    virtual void run(std::function<std::function<void()>()> job) = 0;
};

}  // namespace korvix
