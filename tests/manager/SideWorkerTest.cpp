#include "SideWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The tasks run one after another in the order given, on one thread that is not the caller's,
// and each hands back its result or what it raised.
TEST(SideWorker, RunsTasksInOrderOnOneThreadWithTheirResultsAndErrors) {
    TSideWorker side;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::vector<TSideTask<int>> results;
    for (int i = 0; i < 20; ++i)
        results.push_back(side.Run([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            return i * i;
        }));
    TSideTask<void> failed = side.Run([]() -> void { throw std::runtime_error("refused"); });
    std::promise<void> through;
    side.Run([&] { through.set_value(); });
    // Asked for only once the side thread is through, so none of them runs here.
    through.get_future().wait();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(i * i, results[i].Get());
    EXPECT_THROW(failed.Get(), std::runtime_error);
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(expected, order);
    for (const std::thread::id& id : threads) {
        EXPECT_EQ(threads.front(), id);
        EXPECT_NE(std::this_thread::get_id(), id);
    }
}

// A task whose result is wanted before the side thread has begun it runs on the asking thread
// at once, and only there; one the side thread has begun is waited for.
TEST(SideWorker, TaskNotYetBegunRunsWhereItsResultIsWanted) {
    TSideWorker side;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> begun;
    std::atomic<int> runs{0};
    TSideTask<std::thread::id> holding = side.Run([&] {
        begun.set_value();
        released.wait();
        return std::this_thread::get_id();
    });
    TSideTask<std::thread::id> waiting = side.Run([&] {
        ++runs;
        return std::this_thread::get_id();
    });
    begun.get_future().wait();
    EXPECT_EQ(std::this_thread::get_id(), waiting.Get());
    release.set_value();
    EXPECT_NE(std::this_thread::get_id(), holding.Get());
    TSideTask<bool> last = side.Run([] { return true; });
    EXPECT_TRUE(last.Get());
    EXPECT_EQ(1, runs.load());
}

// Going away, it first runs every task it was given, even those nobody waits for.
TEST(SideWorker, EndsOnlyOnceEveryTaskGivenHasRun) {
    std::atomic<int> ran{0};
    {
        TSideWorker side;
        for (int i = 0; i < 5; ++i)
            side.Run([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++ran;
            });
    }
    EXPECT_EQ(5, ran.load());
    TSideWorker unused; // never given a task: no thread to end
}
