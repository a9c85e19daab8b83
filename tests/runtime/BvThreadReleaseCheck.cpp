// Built with optimisation and without sanitizers in every configuration: a
// sanitizer's allocator and its delayed signals hide what an ordinary build of
// the program does. A worker busy in malloc and fprintf is suspended and resumed
// thousands of times while this (the GUI) thread allocates and prints to the
// same stream; a suspension must never leave the worker stopped inside the C
// library's locks. Each round waits for the resumed worker to do some work before
// it is suspended again, and a worker that never ran fails the check.
// On a busy machine every round waits for the worker to be scheduled twice: the
// check then runs as many rounds as fit in its time (never fewer than kLeastRounds),
// and a watchdog fails it when a round does not end at all, a hang.
#include "BvThread.h"
#include "Dispatcher.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRounds = 3000;
constexpr int kLeastRounds = 500;
constexpr auto kTimeForRounds = std::chrono::seconds(120);
// No round takes this long, however busy the machine, unless something hangs.
constexpr auto kStalled = std::chrono::seconds(60);

std::atomic<int> roundReached{0};

void Watchdog() {
    int seen = -1;
    auto since = std::chrono::steady_clock::now();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int now = roundReached.load();
        if (now != seen) {
            seen = now;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since > kStalled) {
            std::fprintf(stderr, "FAIL: round %d did not end in %lld s\n", now,
                         static_cast<long long>(kStalled.count()));
            std::_Exit(1);
        }
    }
}

// Work that lives in malloc and stdio: allocations of changing sizes, printed.
void Churn(FILE* out, unsigned& seed, int times) {
    for (int i = 0; i < times; ++i) {
        seed = seed * 1103515245u + 12345u;
        const size_t size = 16 + seed % 70000;
        char* block = static_cast<char*>(std::malloc(size));
        if (!block)
            std::abort();
        std::memset(block, 'x', size < 64 ? size : 64);
        std::fprintf(out, "%zu %c\n", size, block[0]);
        std::free(block);
    }
}

} // namespace

int main() {
    std::thread(Watchdog).detach();
    FILE* out = std::fopen("/dev/null", "w");
    if (!out) {
        std::perror("/dev/null");
        return 1;
    }
    TBvThread thread;
    std::atomic<long> workerRounds{0};
    thread.OnExecute = [&](TObject* sender, void*) {
        unsigned seed = 7;
        while (!static_cast<TBvThread*>(sender)->Terminated()) {
            Churn(out, seed, 20);
            ++workerRounds;
        }
    };
    bool finished = false;
    thread.OnFinish = [&](TObject*) { finished = true; };
    const THandle id = thread.Execute(nullptr);
    if (id == 0) {
        std::fprintf(stderr, "FAIL: no worker started\n");
        return 1;
    }
    unsigned seed = 11;
    int parkedRounds = 0;
    const auto deadline = std::chrono::steady_clock::now() + kTimeForRounds;
    for (int round = 0; round < kRounds; ++round) {
        if (round >= kLeastRounds && std::chrono::steady_clock::now() > deadline)
            break;
        roundReached = round;
        if (!thread.Suspend(id)) {
            std::fprintf(stderr, "FAIL: round %d: the worker could not be suspended\n", round);
            return 1;
        }
        // While the worker goes on to its park point, and once it is there,
        // this thread needs the allocator's and the stream's locks.
        Churn(out, seed, 5);
        while (!thread.Parked(id))
            Churn(out, seed, 1);
        ++parkedRounds;
        const long stoppedAt = workerRounds.load();
        Churn(out, seed, 5);
        if (workerRounds.load() != stoppedAt) {
            std::fprintf(stderr, "FAIL: round %d: a parked worker went on\n", round);
            return 1;
        }
        if (!thread.Resume(id)) {
            std::fprintf(stderr, "FAIL: round %d: the worker could not be resumed\n", round);
            return 1;
        }
        // The next suspension only once the worker has left its park point and done a
        // round of work: otherwise it could stay parked through every round and the
        // check would test nothing.
        const auto movedOnBy = std::chrono::steady_clock::now() + kStalled / 2;
        while (workerRounds.load() == stoppedAt) {
            if (std::chrono::steady_clock::now() > movedOnBy) {
                std::fprintf(stderr, "FAIL: round %d: the resumed worker never moved on\n",
                             round);
                return 1;
            }
            Churn(out, seed, 1);
        }
    }
    thread.Terminate();
    while (!finished)
        CheckSynchronize(20);
    std::fclose(out);
    if (workerRounds.load() < parkedRounds) {
        std::fprintf(stderr, "FAIL: the worker ran %ld rounds, fewer than the %d resumptions\n",
                     workerRounds.load(), parkedRounds);
        return 1;
    }
    std::printf("%d suspensions, each honoured; the worker ran %ld rounds\n", parkedRounds,
                workerRounds.load());
    return 0;
}
