#include "SideWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    std::vector<std::future<int>> results;
    for (int i = 0; i < 20; ++i)
        results.push_back(side.Run([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            return i * i;
        }));
    std::future<void> failed = side.Run([]() -> void { throw std::runtime_error("refused"); });
    std::future<std::string> after = side.Run([] { return std::string("still runs"); });
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(i * i, results[i].get());
    EXPECT_THROW(failed.get(), std::runtime_error);
    EXPECT_EQ("still runs", after.get());
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(expected, order);
    for (const std::thread::id& id : threads) {
        EXPECT_EQ(threads.front(), id);
        EXPECT_NE(std::this_thread::get_id(), id);
    }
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
