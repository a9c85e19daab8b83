#include "SideWorker.h"

#include <system_error>

TSideWorker::~TSideWorker() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        ending_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void TSideWorker::Add(std::function<void()> task) {
    bool queued = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { Loop(); });
            } catch (const std::system_error&) {
                // No thread to be had: the task runs here and now, as the caller waits for
                // it anyway.
            }
        }
        if (thread_.joinable()) {
            tasks_.push_back(std::move(task));
            queued = true;
        }
    }
    if (queued)
        wake_.notify_one();
    else
        task();
}

void TSideWorker::Loop() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return ending_ || !tasks_.empty(); });
        if (tasks_.empty())
            return;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        guard.unlock();
        // A packaged task keeps what it raises for its future.
        task();
        task = nullptr;
        guard.lock();
    }
}
