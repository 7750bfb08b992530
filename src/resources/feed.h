#pragma once
// The resource feed: the latest samples of the machine, oldest first, and the sampling loop that
// takes one per interval on the background pool. UI thread only, apart from the sampler's job.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "resources/sample.h"
#include "resources/sampler.h"
#include "util/observers.h"
#include "util/tasks.h"

namespace korvix {

// A sampler behind the lock that its owner and the owner's background job share. The job holds
// it too, so a sampler outlives its owner until the job in flight has ended.
struct LockedSampler {
    explicit LockedSampler(std::unique_ptr<ResourceSampler> s) : sampler(std::move(s)) {}
    std::mutex lock;
    std::unique_ptr<ResourceSampler> sampler;
};

class ResourceFeed {
public:
    inline static constexpr size_t kHistory = 90;
    using ObserverId = ObserverList::Id;

    explicit ResourceFeed(uint32_t interval_ms = 2000) : interval_ms_(interval_ms) {}
    virtual ~ResourceFeed() = default;
    ResourceFeed(const ResourceFeed&) = delete;
    ResourceFeed& operator=(const ResourceFeed&) = delete;

    // Read again after every sample, before the wait; the wait in progress is not cut short.
    // Requests no redraw.
    virtual void set_interval_ms(uint32_t interval_ms) { interval_ms_ = interval_ms; }
    uint32_t interval_ms() const { return interval_ms_; }

    const std::deque<ResourceSample>& history() const { return history_; }
    std::optional<ResourceSample> newest() const;

    // Appends a sample (keeping the latest kHistory), notifies every observer, and returns the
    // interval to wait before the next one.
    uint32_t push_sample(const ResourceSample& sample);

    ObserverId observe(std::function<void()> on_change);
    void unobserve(ObserverId id);

private:
    std::deque<ResourceSample> history_;
    uint32_t interval_ms_;
    ObserverList observers_;
};

// The feed that samples: the first sample starts at once, each later one the interval after the
// previous one arrived.
class SamplingFeed final : public ResourceFeed {
public:
    // The scheduler and the job runner outlive the feed.
    SamplingFeed(uint32_t interval_ms, std::unique_ptr<ResourceSampler> sampler, Scheduler& scheduler, JobRunner& jobs);
    ~SamplingFeed() override;

private:
    void take_sample();

    std::shared_ptr<LockedSampler> sampler_;
    Scheduler& scheduler_;
    JobRunner& jobs_;
    std::unique_ptr<TimerHandle> wait_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

// The processes view's refresh loop: a snapshot of the whole process table (highest processor use
// first) at once and then every period after the previous one arrived, each handed to on_rows on
// the UI thread. Its own sampler; ends with the object.
class ProcessSnapshots {
public:
    inline static constexpr std::chrono::milliseconds kPeriod{2000};
    struct Snapshot {
        std::vector<ProcessRow> rows;
        size_t processors = 1;
    };

    ProcessSnapshots(std::unique_ptr<ResourceSampler> sampler, Scheduler& scheduler, JobRunner& jobs,
                     std::function<void(Snapshot)> on_rows);
    ~ProcessSnapshots();
    ProcessSnapshots(const ProcessSnapshots&) = delete;
    ProcessSnapshots& operator=(const ProcessSnapshots&) = delete;

private:
    void take_snapshot();

    std::shared_ptr<LockedSampler> sampler_;
    Scheduler& scheduler_;
    JobRunner& jobs_;
    std::function<void(Snapshot)> on_rows_;
    std::unique_ptr<TimerHandle> wait_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace korvix
