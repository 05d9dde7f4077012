/*
 * Runs real jobs on detached threads and checks what `take` hands back. A worker stores its result
 * before it calls the wake-up, so each test waits on `Wakes` for the count it needs and then takes
 * without polling.
 */
#include "zvk_launcher/app/job.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <string>

namespace zvk_launcher::app {
namespace {

// Counts the wake-ups and lets a test wait for the next one.
struct Wakes {
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;

    std::function<void()> call() {
        return [this] {
            const std::lock_guard<std::mutex> held(lock);
            ++count;
            // Notified under the lock, so a waiter cannot return and end this object while the
            // call still uses `changed`.
            changed.notify_all();
        };
    }
    bool wait_for(int n) {
        std::unique_lock<std::mutex> held(lock);
        // The count is tested first, so a wake-up that came before the wait is not missed.
        return changed.wait_for(held, std::chrono::seconds(60), [&] { return count >= n; });
    }
};

TEST(Job, TakeGivesTheResultOnceWithoutWaiting) {
    Wakes wakes;
    std::mutex gate;
    // Locked before the job starts, so the first `take` is sure to find the work unfinished.
    gate.lock();
    auto job = Job<int>::start(wakes.call(), [&gate](setup::Progress& progress) -> Result<int> {
        progress.total = 3;
        progress.on("counting");
        const std::lock_guard<std::mutex> held(gate);
        progress.done += 3;
        return 42;
    });
    EXPECT_FALSE(job.take());  // the work waits on the gate
    gate.unlock();
    ASSERT_TRUE(wakes.wait_for(1));
    auto result = job.take();
    ASSERT_TRUE(result);
    ASSERT_TRUE(*result);
    EXPECT_EQ(**result, 42);
    EXPECT_FALSE(job.take());
    EXPECT_EQ(job.progress()->done.load(), 3u);
    EXPECT_EQ(job.progress()->stage_text(), "counting");
}

TEST(Job, AnErrorArrivesAsItsTextAndStopIsSeenByTheWork) {
    Wakes wakes;
    std::atomic<bool> may_go = false;
    auto job = Job<std::string>::start(wakes.call(), [&may_go](setup::Progress& progress) -> Result<std::string> {
        while (!may_go) std::this_thread::yield();
        if (progress.stopped()) return failure("stopped");
        return std::string("done");
    });
    // Set before `may_go`, so the work finds the stop request once it leaves its loop.
    job.progress()->stop = true;
    may_go = true;
    ASSERT_TRUE(wakes.wait_for(1));
    const auto result = job.take();
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error().text(), "stopped");
}

TEST(Job, AForgottenJobStillFinishesAndTwoJobsKeepTheirOwnResults) {
    Wakes wakes;
    auto first = Job<int>::start(wakes.call(), [](setup::Progress&) -> Result<int> { return 1; });
    {
        // The job object goes at the end of this block; its worker holds its own shares of the
        // progress and the slot and still wakes.
        auto dropped = Job<int>::start(wakes.call(), [](setup::Progress&) -> Result<int> { return 2; });
    }
    auto third = Job<int>::start(wakes.call(), [](setup::Progress&) -> Result<int> { return 3; });
    ASSERT_TRUE(wakes.wait_for(3));
    EXPECT_EQ(first.take()->value(), 1);
    EXPECT_EQ(third.take()->value(), 3);
}

}  // namespace
}  // namespace zvk_launcher::app
