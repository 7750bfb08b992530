#include "resources/feed.h"

#include <limits>

namespace korvix {

// ---- History and observers ----

std::optional<ResourceSample> ResourceFeed::newest() const {
    if (history_.empty()) return std::nullopt;
    return history_.back();
}

uint32_t ResourceFeed::push_sample(const ResourceSample& sample) {
    history_.push_back(sample);
    while (history_.size() > kHistory) history_.pop_front();
    // An observer may drop itself or another one while being told.
    observers_.notify();
    return interval_ms_;
}

ResourceFeed::ObserverId ResourceFeed::observe(std::function<void()> on_change) {
    return observers_.add(std::move(on_change));
}

void ResourceFeed::unobserve(ObserverId id) { observers_.remove(id); }

// ---- Sampling loop ----

SamplingFeed::SamplingFeed(uint32_t interval_ms, std::unique_ptr<ResourceSampler> sampler, Scheduler& scheduler,
                           JobRunner& jobs)
    : ResourceFeed(interval_ms),
      sampler_(std::make_shared<LockedSampler>(std::move(sampler))),
      scheduler_(scheduler),
      jobs_(jobs) {
    take_sample();
}

SamplingFeed::~SamplingFeed() = default;

void SamplingFeed::take_sample() {
    std::weak_ptr<char> alive = alive_;
    // The job sees the sampler only; the feed is touched back on the UI thread, while it lives.
    jobs_.run([sampler = sampler_, alive, this]() -> std::function<void()> {
        ResourceSample sample;
        {
            std::lock_guard<std::mutex> hold(sampler->lock);
            if (sampler->sampler) sample = sampler->sampler->sample();
        }
        return [alive, this, sample] {
            if (!alive.lock()) return;
            const uint32_t wait = push_sample(sample);
            if (!alive.lock()) return;  // an observer ended the feed
            wait_ = scheduler_.schedule(std::chrono::milliseconds(wait), [this] { take_sample(); });
        };
    });
}

// ---- Process snapshots ----

ProcessSnapshots::ProcessSnapshots(std::unique_ptr<ResourceSampler> sampler, Scheduler& scheduler, JobRunner& jobs,
                                   std::function<void(Snapshot)> on_rows)
    : sampler_(std::make_shared<LockedSampler>(std::move(sampler))),
      scheduler_(scheduler),
      jobs_(jobs),
      on_rows_(std::move(on_rows)) {
    take_snapshot();
}

ProcessSnapshots::~ProcessSnapshots() = default;

void ProcessSnapshots::take_snapshot() {
    std::weak_ptr<char> alive = alive_;
    jobs_.run([sampler = sampler_, alive, this]() -> std::function<void()> {
        auto snapshot = std::make_shared<Snapshot>();
        {
            std::lock_guard<std::mutex> hold(sampler->lock);
            if (sampler->sampler) {
                snapshot->rows = sampler->sampler->processes(std::numeric_limits<size_t>::max(), false);
                // Read here, not on every redraw of the view.
                snapshot->processors = sampler->sampler->logical_processors();
            }
        }
        return [alive, this, snapshot] {
            if (!alive.lock()) return;
            wait_ = scheduler_.schedule(kPeriod, [this] { take_snapshot(); });
            // Last: the receiver may end this loop.
            auto fn = on_rows_;
            fn(std::move(*snapshot));
        };
    });
}

}  // namespace korvix
