// One thread that runs the tasks given to it one after another, for work that goes on beside
// a loop's own: a copy's look at the bytes it copies, the look at the file to copy next. A
// loop of many files then starts one thread, not one for each file. A task whose result is
// asked for before the thread has begun it runs on the asking thread instead, so a busy
// machine that has not yet given the side thread its turn never keeps the loop waiting.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

// A task given to a side worker, and its result.
template <class R> class TSideTask {
public:
    TSideTask() = default;
    bool Valid() const { return state_ != nullptr; }
    // The task's result, or what it raised; a task not yet begun runs here and now.
    R Get() {
        std::shared_ptr<TState> state = std::move(state_);
        state->Begin();
        return state->Result.get();
    }

private:
    friend class TSideWorker;
    struct TState {
        template <class F> explicit TState(F task) : Task(std::move(task)) {}
        std::atomic<bool> Begun{false};
        std::packaged_task<R()> Task;
        std::future<R> Result = Task.get_future();
        // Whoever comes first runs it.
        void Begin() {
            if (!Begun.exchange(true))
                Task();
        }
    };
    explicit TSideTask(std::shared_ptr<TState> state) : state_(std::move(state)) {}
    std::shared_ptr<TState> state_;
};

class TSideWorker {
public:
    TSideWorker() = default;
    // Runs what it was given and nobody took over, then ends its thread.
    ~TSideWorker();
    TSideWorker(const TSideWorker&) = delete;
    TSideWorker& operator=(const TSideWorker&) = delete;

    // Runs task after those given before. The thread starts with the first task.
    template <class F> TSideTask<std::invoke_result_t<F&>> Run(F task) {
        using TState = typename TSideTask<std::invoke_result_t<F&>>::TState;
        auto state = std::make_shared<TState>(std::move(task));
        Add([state] { state->Begin(); });
        return TSideTask<std::invoke_result_t<F&>>(std::move(state));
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
