/*
 * Maps the seven Windows thread priority levels to Linux nice values for threads of this process,
 * and carries the suspend, resume and quit requests that a worker honours at its own park points.
 * A thread id is accepted only when /proc/self/task has an entry for it. Every request field sits
 * under one mutex: Suspend and Resume move a count, Quit sets a flag, and both wake a parked
 * worker through the condition variable. A worker calls Attach so that ParkPoint finds its
 * requests through a thread-local pointer; Park then waits while the count is above zero and
 * throws EThreadQuit once quit is set.
 */
#include "ThreadControl.h"

#include <cerrno>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// One Windows level and the nice value SetThreadPriority gives it.
struct TLevel {
    int priority;
    int nice;
};
constexpr TLevel kLevels[] = {{THREAD_PRIORITY_IDLE, 19},          {THREAD_PRIORITY_LOWEST, 10},
                              {THREAD_PRIORITY_BELOW_NORMAL, 5},   {THREAD_PRIORITY_NORMAL, 0},
                              {THREAD_PRIORITY_ABOVE_NORMAL, -5},  {THREAD_PRIORITY_HIGHEST, -10},
                              {THREAD_PRIORITY_TIME_CRITICAL, -20}};

// The requests the current thread attached; while null, ParkPoint does nothing.
thread_local TThreadRequests* tRequests = nullptr;

} // namespace

THandle GetCurrentThreadId() {
    return THandle(syscall(SYS_gettid));
}

// Every thread of the process has its folder under /proc/self/task; an id of
// another process (which getpriority and setpriority would accept) has none.
bool IsThreadOfThisProcess(THandle thread) {
    // Zero is refused because getpriority and setpriority read an id of 0 as the caller; ids above
    // INT32_MAX cannot name a task.
    if (thread == 0 || thread > THandle(INT32_MAX))
        return false;
    struct stat info {};
    return stat(("/proc/self/task/" + std::to_string(thread)).c_str(), &info) == 0;
}

int GetThreadPriority(THandle thread) {
    if (!IsThreadOfThisProcess(thread))
        return THREAD_PRIORITY_ERROR_RETURN;
    // A nice value of -1 is also a valid return, so errno is cleared to tell it from a failure.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(thread));
    if (nice == -1 && errno != 0)
        return THREAD_PRIORITY_ERROR_RETURN;
    // Each nice value that SetThreadPriority writes maps back to its own level: 19, 10, 5, 0, -5,
    // -10 and -20 give IDLE through TIME_CRITICAL, and values in between fall into the nearest
    // band, e.g. nice 3 gives BELOW_NORMAL.
    if (nice >= 15)
        return THREAD_PRIORITY_IDLE;
    if (nice >= 8)
        return THREAD_PRIORITY_LOWEST;
    if (nice >= 1)
        return THREAD_PRIORITY_BELOW_NORMAL;
    if (nice == 0)
        return THREAD_PRIORITY_NORMAL;
    if (nice >= -7)
        return THREAD_PRIORITY_ABOVE_NORMAL;
    if (nice >= -15)
        return THREAD_PRIORITY_HIGHEST;
    return THREAD_PRIORITY_TIME_CRITICAL;
}

bool SetThreadPriority(THandle thread, int priority) {
    if (!IsThreadOfThisProcess(thread))
        return false;
    // A value outside the seven levels fails without a system call.
    for (const TLevel& level : kLevels)
        if (level.priority == priority)
            return setpriority(PRIO_PROCESS, id_t(thread), level.nice) == 0;
    return false;
}

uint32_t TThreadRequests::Suspend() {
    std::lock_guard<std::mutex> guard(lock_);
    return suspendCount_++;
}

uint32_t TThreadRequests::Resume() {
    uint32_t before;
    {
        std::lock_guard<std::mutex> guard(lock_);
        before = suspendCount_;
        if (suspendCount_ > 0)
            --suspendCount_;
    }
    // Only the step from 1 to 0 wakes the worker; a Resume at 0 leaves the count at 0 and returns
    // 0.
    if (before == 1)
        changed_.notify_all();
    return before;
}

void TThreadRequests::ResumeFully() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        suspendCount_ = 0;
    }
    changed_.notify_all();
}

void TThreadRequests::Quit() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        quit_ = true;
    }
    changed_.notify_all();
}

bool TThreadRequests::QuitRequested() const {
    std::lock_guard<std::mutex> guard(lock_);
    return quit_;
}

uint32_t TThreadRequests::SuspendCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return suspendCount_;
}

bool TThreadRequests::Parked() const {
    std::lock_guard<std::mutex> guard(lock_);
    return parked_;
}

void TThreadRequests::Attach() {
    tRequests = this;
}

// An attachment made by another TThreadRequests stays in place.
void TThreadRequests::Detach() {
    if (tRequests == this)
        tRequests = nullptr;
}

void TThreadRequests::Park() {
    std::unique_lock<std::mutex> guard(lock_);
    // Quit is checked before waiting so a quitting thread never blocks; the predicate covers
    // spurious wakeups.
    if (suspendCount_ > 0 && !quit_) {
        parked_ = true;
        changed_.wait(guard, [this] { return suspendCount_ == 0 || quit_; });
        parked_ = false;
    }
    // Quit is honoured even without a suspension; the unique_lock releases the mutex as the
    // exception unwinds.
    if (quit_)
        throw EThreadQuit{};
}

void ParkPoint() {
    if (TThreadRequests* requests = tRequests)
        requests->Park();
}
