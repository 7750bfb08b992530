// The resource feed's loop over a fake clock and job queue, and the processes view's refresh loop.
#include <gtest/gtest.h>

#include "resource_fakes.h"
#include "resources/feed.h"
#include "state_fakes.h"

namespace korvix::testing {
namespace {

struct FeedRig {
    Machine machine;
    FakeScheduler clock;
    FakeJobs jobs;
    int notifications = 0;
    std::unique_ptr<SamplingFeed> feed;

    explicit FeedRig(uint32_t interval_ms) {
        machine.cpu = CpuTimes{0, 0};
        feed = std::make_unique<SamplingFeed>(interval_ms, sampler_for(machine), clock, jobs);
        feed->observe([this] { ++notifications; });
    }
    // One pass: the job in flight returns, then the wait runs out.
    void sample_returns() { jobs.run_all(); }
};

TEST(ResourceFeed, FirstSampleAtOnceThenOneWaitPerSample) {
    FeedRig rig(2000);
    EXPECT_TRUE(rig.feed->history().empty());
    ASSERT_EQ(rig.jobs.queue.size(), 1u);  // started without a wait
    rig.sample_returns();
    EXPECT_EQ(rig.feed->history().size(), 1u);
    EXPECT_EQ(rig.notifications, 1);
    EXPECT_TRUE(rig.jobs.queue.empty());
    EXPECT_EQ(rig.clock.pending(2000), 1);
    rig.clock.advance(1999);
    EXPECT_TRUE(rig.jobs.queue.empty());
    rig.clock.advance(1);
    EXPECT_EQ(rig.jobs.queue.size(), 1u);
    // Every push notifies, even when the sample equals the previous one.
    rig.sample_returns();
    EXPECT_EQ(rig.feed->history()[0], rig.feed->history()[1]);
    EXPECT_EQ(rig.notifications, 2);
}

TEST(ResourceFeed, KeepsTheLatestNinety) {
    ResourceFeed feed;
    for (int i = 1; i <= 91; ++i) {
        ResourceSample s;
        s.cpu_count = static_cast<size_t>(i);
        feed.push_sample(s);
    }
    ASSERT_EQ(feed.history().size(), 90u);
    EXPECT_EQ(feed.history().front().cpu_count, 2u);
    EXPECT_EQ(feed.history().back().cpu_count, 91u);
    EXPECT_EQ(feed.newest()->cpu_count, 91u);
}

TEST(ResourceFeed, NewIntervalFromTheNextWait) {
    FeedRig rig(5000);
    rig.sample_returns();
    rig.feed->set_interval_ms(1000);  // during the 5 s wait
    EXPECT_EQ(rig.notifications, 1);  // no redraw for it
    rig.clock.advance(4999);
    EXPECT_TRUE(rig.jobs.queue.empty());
    rig.clock.advance(1);
    rig.sample_returns();
    EXPECT_EQ(rig.clock.pending(1000), 1);
    rig.clock.advance(1000);
    EXPECT_EQ(rig.jobs.queue.size(), 1u);
}

TEST(ResourceFeed, AnEndedFeedIgnoresItsLastSample) {
    FeedRig rig(2000);
    rig.feed.reset();
    rig.jobs.run_all();  // the sample returns after the feed is gone: nothing happens
    EXPECT_EQ(rig.notifications, 0);
    EXPECT_EQ(rig.clock.pending(2000), 0);
}

TEST(ResourceFeed, ObserverMayLeaveWhileTold) {
    ResourceFeed feed;
    int a = 0, b = 0;
    ResourceFeed::ObserverId second = 0;
    feed.observe([&] {
        ++a;
        feed.unobserve(second);
    });
    second = feed.observe([&] { ++b; });
    feed.push_sample({});
    feed.push_sample({});
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
}

TEST(ProcessSnapshots, EveryTwoSecondsAfterTheLastArrived) {
    Machine m;
    m.processes = {{ProcessInfo{"sh", 7, 1, 0, 10}}};
    m.online = 0;  // shown as at least one processor
    FakeScheduler clock;
    FakeJobs jobs;
    std::vector<ProcessSnapshots::Snapshot> got;
    auto loop = std::make_unique<ProcessSnapshots>(sampler_for(m), clock, jobs,
                                                   [&](ProcessSnapshots::Snapshot s) { got.push_back(std::move(s)); });
    jobs.run_all();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rows.size(), 1u);
    EXPECT_EQ(got[0].processors, 1u);
    clock.advance(2000);
    EXPECT_EQ(jobs.queue.size(), 1u);
    jobs.run_all();
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(m.process_reads, 2);
    // The receiver may end the loop from inside its callback.
    loop.reset();
    clock.advance(2000);
    EXPECT_TRUE(jobs.queue.empty());
}

}  // namespace
}  // namespace korvix::testing
