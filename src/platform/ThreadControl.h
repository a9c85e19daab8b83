// What the system offers for one thread of this process, by its kernel thread
// id: its scheduling priority on the Windows scale; and the requests another
// thread may make of a worker (stop for a while, end), which the worker honours
// at its park points, where it holds none of the program's or the C library's
// locks.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

using THandle = uint32_t;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// The calling thread's kernel id.
THandle GetCurrentThreadId();
// Whether a kernel thread id names a live thread of this process.
bool IsThreadOfThisProcess(THandle thread);
// The thread's nice value seen on the Windows scale (-15 idle .. 15 time
// critical); THREAD_PRIORITY_ERROR_RETURN for a thread that does not exist.
int GetThreadPriority(THandle thread);
// Sets the nice value for one of the seven Windows levels. False for another
// value, a thread that does not exist, or a raise the process may not make.
bool SetThreadPriority(THandle thread, int priority);

// Thrown at a park point of a thread that was asked to quit, so that its stack
// unwinds (destructors run, locks are let go). The thread's entry catches it.
// Not an error: it derives from nothing a handler catches as one.
struct EThreadQuit {};

// The requests made of one thread, honoured by the thread itself at its park
// points. Suspensions count: each Suspend needs its Resume.
class TThreadRequests {
public:
    // From any thread. The suspension count before the call.
    uint32_t Suspend();
    // Takes back one suspension; the count before the call (0: none to take).
    uint32_t Resume();
    // Takes back every suspension.
    void ResumeFully();
    // The thread ends at its next park point (a parked thread at once).
    void Quit();
    bool QuitRequested() const;
    uint32_t SuspendCount() const;
    // True while the thread waits at a park point.
    bool Parked() const;

    // On the thread itself: its park points honour these requests from now on
    // / no longer.
    void Attach();
    void Detach();
    // The thread's park point: waits while suspended, throws EThreadQuit when
    // asked to quit.
    void Park();

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    uint32_t suspendCount_ = 0;
    bool quit_ = false;
    bool parked_ = false;
};

// A park point of the calling thread: honours its requests when it has
// attached some, else does nothing. Call it only where the thread holds no
// lock another thread may need.
void ParkPoint();
