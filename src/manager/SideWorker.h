// One thread that runs the tasks given to it one after another, for work that goes on beside
// a loop's own: a copy's look at the bytes it copies, the look at the file to copy next. A
// loop of many files then starts one thread, not one for each file.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

class TSideWorker {
public:
    TSideWorker() = default;
    // Runs what it was given to the end, then ends its thread.
    ~TSideWorker();
    TSideWorker(const TSideWorker&) = delete;
    TSideWorker& operator=(const TSideWorker&) = delete;

    // Runs task after those given before; its result, or what it raised, comes back through
    // the future. The thread starts with the first task.
    template <class F> std::future<std::invoke_result_t<F&>> Run(F task) {
        using TResult = std::invoke_result_t<F&>;
        auto packaged = std::make_shared<std::packaged_task<TResult()>>(std::move(task));
        std::future<TResult> result = packaged->get_future();
        Add([packaged] { (*packaged)(); });
        return result;
    }

private:
    void Add(std::function<void()> task);
    void Loop();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool ending_ = false;
    std::thread thread_;
};
