/*
 * Exercises a bounded channel from both ends. The first test stays on one thread and checks order
 * and the two ways try_receive can come back without a value. The threaded tests move the sender
 * into a second thread, so the channel has no sender left once that thread is joined, and they
 * watch a blocking send while the queue is full and when the receiver goes away.
 */
#include "zvk_core/channel.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace {

using zvk_core::TryReceiveError;

TEST(Channel, KeepsOrderAndTellsEmptyFromClosed) {
    auto [tx, rx] = zvk_core::channel<int>(4);
    EXPECT_EQ(rx.try_receive().error(), TryReceiveError::Empty);
    EXPECT_TRUE(tx.send(1));
    EXPECT_TRUE(tx.send(2));
    {
        // A copy is a second sender; its end must not close the channel while tx still lives.
        auto copy = tx;
        EXPECT_TRUE(copy.send(3));
    }
    { auto gone = std::move(tx); }
    // The last sender is gone by now, yet queued values still come out first. Closed is reported
    // only once the queue is drained.
    EXPECT_EQ(rx.try_receive().value(), 1);
    EXPECT_EQ(rx.try_receive().value(), 2);
    EXPECT_EQ(rx.try_receive().value(), 3);
    EXPECT_EQ(rx.try_receive().error(), TryReceiveError::Closed);
}

TEST(ChannelThreads, SendWaitsWhileFull) {
    auto [tx, rx] = zvk_core::channel<int>(2);
    std::atomic<int> sent{0};
    std::thread sender([&, tx = std::move(tx)]() mutable {
        for (int i = 0; i < 5; ++i)
            if (tx.send(i)) ++sent;
    });
    while (sent.load() < 2) std::this_thread::yield();
    // Two sends fill the capacity of 2. The pause gives a third send time to slip through if it
    // did not block.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sent.load(), 2) << "a third send went into a full channel";
    int next = 0;
    while (next < 5) {
        if (auto v = rx.try_receive()) {
            EXPECT_EQ(*v, next++);
        } else {
            ASSERT_EQ(v.error(), TryReceiveError::Empty);
            std::this_thread::yield();
        }
    }
    sender.join();
    EXPECT_EQ(rx.try_receive().error(), TryReceiveError::Closed);
}

TEST(ChannelThreads, ReceiverGoneEndsAWaitingSend) {
    auto [tx, rx] = zvk_core::channel<std::shared_ptr<int>>(1);
    auto value = std::make_shared<int>(7);
    // Watches the first value without keeping it alive, so expiry shows that the channel let go of
    // it.
    std::weak_ptr<int> watch = value;
    ASSERT_TRUE(tx.send(std::move(value)));
    std::atomic<bool> waiting{false};
    // A plain bool is enough, because it is read only after join.
    bool second = true;
    std::thread sender([&, tx = std::move(tx)]() mutable {
        waiting = true;
        second = tx.send(std::make_shared<int>(8));
    });
    while (!waiting) std::this_thread::yield();
    // The flag is set just before the send, so the sleep lets the thread reach the full queue and
    // block there.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    { auto gone = std::move(rx); }
    sender.join();
    EXPECT_FALSE(second);
    EXPECT_TRUE(watch.expired()) << "queued values go with the receiver";
}

}  // namespace
