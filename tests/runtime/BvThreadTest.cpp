/*
 * Tests of TBvThread, a component that runs an OnExecute handler on worker threads and delivers
 * OnBegin, OnFinish and OnFinishAll on the GUI thread. Each test sets handlers, starts workers
 * with Execute and then pumps the GUI thread with CheckSynchronize until a flag set by a handler
 * shows the finish has come through, since finish handlers only arrive while the GUI thread pumps.
 * TEventLog records events from any thread in order, TCapturedReports redirects error reports into
 * vectors for one test, and PumpUntil and PumpFor do the pumping. The cases cover handler order,
 * exclusive and parallel runs, exceptions, suspension at park points, ending a worker with
 * QuitThread, priorities, kept workers and the progress dialog.
 */
#include "BvThread.h"
#include "BvThreadDialog.h"
#include "Classes.h"
#include "Dispatcher.h"
#include "ScopeExit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cerrno>
#include <csignal>
#include <latch>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs the GUI thread's pending calls, passing 20 to CheckSynchronize each time, until the
// predicate holds. There is no deadline, so a predicate that never comes true hangs the test;
// PumpFor below gives up after a minute.
template <typename Pred> void PumpUntil(Pred done) {
    while (!done())
        CheckSynchronize(20);
}

// Records events from any thread, in the order they happen.
class TEventLog {
public:
    // The string is taken by value and moved in under the lock, so workers and the GUI thread can
    // log at once and the vector's order is the order in which they took the lock.
    void Add(std::string event) {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(std::move(event));
    }
    // Returns a copy made under the lock, so a test compares a snapshot while workers may still be
    // adding.
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> events_;
};

// Captures the "Application Error" reports and the application exception
// handler's errors during one test.
class TCapturedReports {
public:
    // Error reports are stored as "caption|text". Errors reach the exception handler as an
    // exception_ptr and are rethrown to be inspected; only those of class Exception are recorded,
    // and any other type leaves the lambda uncaught.
    TCapturedReports() {
        SetApplicationErrorReport([this](const std::string& caption, const std::string& text) {
            reports.push_back(caption + "|" + text);
        });
        SetApplicationExceptionHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const Exception& x) {
                errors.push_back(x.Message());
            }
        });
    }
    // Both lambdas capture this, so they are removed here; a later report would otherwise write
    // into the vectors of a destroyed object.
    ~TCapturedReports() {
        SetApplicationErrorReport(nullptr);
        SetApplicationExceptionHandler(nullptr);
    }
    // Each entry is one report, caption and text joined by '|'.
    std::vector<std::string> reports;
    // Messages of the Exception objects given to the application exception handler.
    std::vector<std::string> errors;
};

} // namespace

// The expected log holds the order and thread of each handler: OnBegin on the GUI thread before
// the worker starts, OnExecute on the worker with the component as sender and the params pointer
// passed through unchanged, then OnFinish and OnFinishAll back on the GUI thread, those three with
// a null sender.
TEST(BvThread, RunsBeginExecuteFinishAndFinishAllInOrderWithTheirSenders) {
    TBvThread thread;
    TEventLog log;
    bool finishedAll = false;
    int param = 7;
    thread.OnBegin = [&](TObject* sender) {
        log.Add(std::string("begin ") + (sender ? "sender" : "nil") +
                (IsMainThread() ? " gui" : " worker"));
    };
    thread.OnExecute = [&](TObject* sender, void* params) {
        log.Add(std::string("execute ") + (sender == &thread ? "component" : "other") +
                (IsMainThread() ? " gui " : " worker ") + std::to_string(*(int*)params));
    };
    thread.OnFinish = [&](TObject* sender) {
        log.Add(std::string("finish ") + (sender ? "sender" : "nil") +
                (IsMainThread() ? " gui" : " worker"));
    };
    thread.OnFinishAll = [&](TObject* sender) {
        log.Add(std::string("finishall ") + (sender ? "sender" : "nil") +
                (IsMainThread() ? " gui" : " worker"));
        finishedAll = true;
    };
    EXPECT_NE(0u, thread.Execute(&param));
    // The finish handlers run only when pumped, so this loop is what lets finishedAll become true.
    PumpUntil([&] { return finishedAll; });
    EXPECT_EQ((std::vector<std::string>{"begin nil gui", "execute component worker 7",
                                        "finish nil gui", "finishall nil gui"}),
              log.Events());
    EXPECT_FALSE(thread.OneThreadIsRunning());
}

// By default the component runs one worker at a time. The latch lets the test act just after the
// body has returned, while its finish still waits in the GUI queue.
TEST(BvThread, ExclusiveRefusesWhileAFinishIsPending) {
    TBvThread thread;
    std::latch returned(1);
    int begins = 0, finishes = 0;
    thread.OnBegin = [&](TObject*) { ++begins; };
    thread.OnExecute = [&](TObject*, void*) { returned.count_down(); };
    thread.OnFinish = [&](TObject*) { ++finishes; };
    ASSERT_NE(0u, thread.Execute(nullptr));
    returned.wait();
    // The body has returned but the GUI thread has not pumped its finish yet.
    EXPECT_TRUE(thread.OneThreadIsRunning());
    // A refused Execute returns 0 and does not call OnBegin, which the begin count checks.
    EXPECT_EQ(0u, thread.Execute(nullptr));
    EXPECT_EQ(1, begins);
    PumpUntil([&] { return finishes == 1; });
    EXPECT_FALSE(thread.OneThreadIsRunning());
    // Once the pumped finish has removed the worker, the same component starts again.
    EXPECT_NE(0u, thread.Execute(nullptr));
    PumpUntil([&] { return finishes == 2; });
}

// With no OnExecute set, Execute returns 0 before OnBegin, and no worker is counted.
TEST(BvThread, WithoutAHandlerNothingStarts) {
    TBvThread thread;
    int begins = 0;
    thread.OnBegin = [&](TObject*) { ++begins; };
    EXPECT_EQ(0u, thread.Execute(nullptr));
    EXPECT_EQ(0, begins);
    EXPECT_FALSE(thread.OneThreadIsRunning());
}

TEST(BvThread, TwoWorkersFinishTwiceAndFinishAllOnce) {
    TBvThread thread;
    // Turning exclusive off lets a second Execute start while the first worker runs.
    thread.SetExclusive(false);
    // Each body waits at the latch until the other has arrived, so both are still inside OnExecute
    // when RunningCount is read below and it must be 2.
    std::latch bothRunning(2);
    TEventLog log;
    int finishes = 0;
    thread.OnExecute = [&](TObject*, void*) { bothRunning.arrive_and_wait(); };
    thread.OnFinish = [&](TObject*) { log.Add("finish " + std::to_string(++finishes)); };
    thread.OnFinishAll = [&](TObject*) { log.Add("finishall"); };
    uint32_t a = thread.Execute(nullptr);
    uint32_t b = thread.Execute(nullptr);
    EXPECT_NE(0u, a);
    EXPECT_NE(0u, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(2, thread.RunningCount());
    PumpUntil([&] { return !thread.OneThreadIsRunning(); });
    // Each worker gets its own OnFinish, numbered 1 and 2, and OnFinishAll runs once, after the
    // last of them.
    EXPECT_EQ((std::vector<std::string>{"finish 1", "finish 2", "finishall"}), log.Events());
}

struct TThrowCase {
    const char* name;
    std::function<void()> raise;
    // Expected as text after "Exception " in the report; the module name and address are matched
    // literally.
    std::string expected; // class and message as the report shows them
};

TEST(BvThread, EveryExceptionOfAHandlerIsReportedAndTheFinishHandlersStillRun) {
    // One case throws a program exception class, one a standard library class and one a value that
    // is no exception at all, each reported under its own class name, the last as "Unknown
    // exception".
    const std::vector<TThrowCase> cases = {
        {"program class", [] { throw EInOutError("I/O error 5"); },
         "EInOutError in module runtime_thread_tests at 00000000.\nI/O error 5"},
        {"standard class", [] { throw std::runtime_error("broken"); },
         "std::runtime_error in module runtime_thread_tests at 00000000.\nbroken"},
        {"not an exception", [] { throw 42; },
         "Exception in module runtime_thread_tests at 00000000.\nUnknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCapturedReports captured;
        TBvThread thread;
        TEventLog log;
        bool finishedAll = false;
        thread.OnExecute = [&](TObject*, void*) { c.raise(); };
        // This replaces the report handler that TCapturedReports installed, so the report lands in
        // the same log as the finish handlers and their relative order can be checked; the
        // captured object's destructor still clears it at the end of each pass.
        SetApplicationErrorReport([&](const std::string& caption, const std::string& text) {
            log.Add(caption + "|" + text);
        });
        thread.OnFinish = [&](TObject*) { log.Add("finish"); };
        thread.OnFinishAll = [&](TObject*) {
            log.Add("finishall");
            finishedAll = true;
        };
        ASSERT_NE(0u, thread.Execute(nullptr));
        PumpUntil([&] { return finishedAll; });
        // The report comes first, then both finish handlers still run, so a throwing body neither
        // skips its finish nor leaves the worker counted.
        EXPECT_EQ((std::vector<std::string>{"Application Error|Exception " + c.expected, "finish",
                                            "finishall"}),
                  log.Events());
    }
}

// A throwing OnBegin makes Execute throw to its caller and leaves no worker counted, so a later
// Execute with a working OnBegin starts normally.
TEST(BvThread, AFailingBeginReleasesTheWorkerAndLeavesTheCountAlone) {
    TBvThread thread;
    bool executed = false;
    bool fail = true;
    int finishes = 0;
    thread.OnBegin = [&](TObject*) {
        if (fail)
            throw EBvException("no start");
    };
    thread.OnExecute = [&](TObject*, void*) { executed = true; };
    thread.OnFinish = [&](TObject*) { ++finishes; };
    // OnExecute never runs for this attempt, which executed still being false until the second
    // Execute confirms.
    EXPECT_THROW(thread.Execute(nullptr), EBvException);
    EXPECT_FALSE(thread.OneThreadIsRunning());
    EXPECT_TRUE(thread.Terminated()); // nothing listed
    fail = false;
    EXPECT_NE(0u, thread.Execute(nullptr));
    PumpUntil([&] { return finishes == 1; });
    EXPECT_TRUE(executed);
}

// An exception from OnFinish does not escape the pump: it goes to the application exception
// handler, recorded in captured.errors, and OnFinishAll still runs after it.
TEST(BvThread, AFailingFinishStillRunsFinishAllAndIsReported) {
    TCapturedReports captured;
    TBvThread thread;
    bool finishedAll = false;
    thread.OnExecute = [](TObject*, void*) {};
    thread.OnFinish = [](TObject*) { throw EBvException("finish failed"); };
    thread.OnFinishAll = [&](TObject*) { finishedAll = true; };
    thread.Execute(nullptr);
    PumpUntil([&] { return finishedAll; });
    EXPECT_EQ((std::vector<std::string>{"finish failed"}), captured.errors);
}

// The component is destroyed while its worker loops on Terminated; the test expects OnFinish to
// have run by the time reset returns, without any pumping by the test.
TEST(BvThread, DestroyingTheComponentWaitsForTheFinishHandler) {
    auto thread = std::make_unique<TBvThread>();
    std::latch running(1);
    bool finished = false;
    TBvThread* raw = thread.get();
    thread->OnExecute = [&](TObject* sender, void*) {
        running.count_down();
        // Works until asked to stop, as the update's workers do.
        while (!static_cast<TBvThread*>(sender)->Terminated())
            std::this_thread::yield();
    };
    thread->OnFinish = [&](TObject*) { finished = true; };
    thread->Execute(nullptr);
    running.wait();
    // Checked before the reset so that Terminated turning true can only come from the destruction.
    EXPECT_FALSE(raw->Terminated());
    thread.reset();
    EXPECT_TRUE(finished);
}

// With RunOnCreate off, Execute creates the worker suspended: it is counted as running but its
// body has not run until Resume.
TEST(BvThread, ASuspendedWorkerWaitsForResume) {
    TBvThread thread;
    thread.SetRunOnCreate(false);
    std::atomic<bool> ran{false};
    bool finished = false;
    thread.OnExecute = [&](TObject*, void*) { ran = true; };
    thread.OnFinish = [&](TObject*) { finished = true; };
    uint32_t id = thread.Execute(nullptr);
    ASSERT_NE(0u, id);
    EXPECT_TRUE(thread.OneThreadIsRunning());
    EXPECT_FALSE(ran.load());
    // An id that names no worker is refused.
    EXPECT_FALSE(thread.Resume(id + 1000));
    EXPECT_TRUE(thread.Resume(id));
    PumpUntil([&] { return finished; });
    EXPECT_TRUE(ran.load());
    // After the finish the worker is gone, so the same id is refused.
    EXPECT_FALSE(thread.Resume(id));
}

// On the GUI thread ExecuteAndWait pumps by itself, so OnFinishAll has run by the time it returns,
// with no PumpUntil here.
TEST(BvThread, ExecuteAndWaitOnTheGuiThreadPumpsUntilTheFinish) {
    TBvThread thread;
    bool finished = false;
    thread.OnExecute = [](TObject*, void*) {};
    thread.OnFinishAll = [&](TObject*) { finished = true; };
    thread.ExecuteAndWait(nullptr);
    EXPECT_TRUE(finished);
}

TEST(BvThread, ExecuteAndWaitOnAnotherThreadWaitsForTheGuiThread) {
    TBvThread thread;
    std::atomic<bool> waited{false};
    bool finished = false;
    thread.SetExclusive(false);
    thread.OnExecute = [](TObject*, void*) {};
    thread.OnFinish = [&](TObject*) { finished = true; };
    // Called from another thread, ExecuteAndWait blocks while the GUI thread, here the test's own
    // loop, pumps the finish; without that pumping neither thread would move on.
    std::thread caller([&] {
        thread.ExecuteAndWait(nullptr);
        waited = true;
    });
    PumpUntil([&] { return waited.load(); });
    caller.join();
    EXPECT_TRUE(finished);
}

TEST(BvThread, PrioritiesAreTheWorkersOwnAndGoBackAsTheyWereRead) {
    TBvThread thread;
    std::atomic<bool> release{false};
    // The body waits on its own flag rather than on Terminated, so the worker stays alive through
    // every priority call below.
    thread.OnExecute = [&](TObject*, void*) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    bool finished = false;
    thread.OnFinish = [&](TObject*) { finished = true; };
    const THandle id = thread.Execute(nullptr);
    ASSERT_NE(0u, id);
    // Id 0 names no thread, and its priority reads as 0.
    EXPECT_EQ(thread.GetPriority(0), 0);
    EXPECT_EQ(thread.GetPriority(id), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(thread.SetPriority(id, uint8_t(THREAD_PRIORITY_BELOW_NORMAL)));
    const uint8_t below = thread.GetPriority(id);
    EXPECT_EQ(below, 255);                                                      // -1 as one byte
    EXPECT_EQ(GetThreadPriority(GetCurrentThreadId()), THREAD_PRIORITY_NORMAL); // only the worker
    EXPECT_TRUE(thread.SetPriority(id, below)); // the byte read goes back as it was
    EXPECT_EQ(thread.GetPriority(id), below);
    // Only lowered: raising a thread again needs a right the tests may not have.
    EXPECT_TRUE(thread.SetPriority(id, uint8_t(THREAD_PRIORITY_IDLE)));
    EXPECT_EQ(int8_t(thread.GetPriority(id)), THREAD_PRIORITY_IDLE);
    EXPECT_FALSE(thread.SetPriority(id, 7)); // no such level
    // Lets the body return so that its finish can be pumped.
    release = true;
    PumpUntil([&] { return finished; });
}

// The places where a busy worker honours a suspension: its poll of Terminated,
// its waits for the GUI thread (Synchronize) and its posts to it (Queue).
TEST(BvThread, ARunningWorkerStopsAtEachParkPointAndTheSuspensionsCount) {
    // Each pass keeps the worker busy at a single kind of park point.
    enum class TPoint { Terminated, Synchronize, Queue };
    for (TPoint point : {TPoint::Terminated, TPoint::Synchronize, TPoint::Queue}) {
        SCOPED_TRACE(int(point));
        TBvThread thread;
        std::atomic<int> steps{0};
        std::atomic<bool> stop{false};
        thread.OnExecute = [&](TObject* sender, void*) {
            while (!stop) {
                ++steps;
                // The result is ignored: the loop ends on stop, and the call is here only to be a
                // place to park.
                if (point == TPoint::Terminated)
                    static_cast<TBvThread*>(sender)->Terminated();
                else if (point == TPoint::Synchronize)
                    Synchronize([] {});
                else
                    Queue([] {});
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        };
        bool finished = false;
        thread.OnFinish = [&](TObject*) { finished = true; };
        const THandle id = thread.Execute(nullptr);
        // More than five steps shows the worker is inside its loop before it is suspended.
        PumpUntil([&] { return steps > 5; });
        ASSERT_TRUE(thread.Suspend(id));
        EXPECT_TRUE(thread.Suspend(id)); // suspensions count
        // Suspend only asks; the worker stops at its next park point, which Parked reports. In the
        // Synchronize case the worker waits for the GUI thread, so pumping here is also what lets
        // it reach that point.
        PumpUntil([&] { return thread.Parked(id); });
        const int stopped = steps;
        // Pumping without the step count changing shows the parked worker stays put.
        CheckSynchronize(50);
        EXPECT_EQ(steps.load(), stopped);
        EXPECT_TRUE(thread.Resume(id));
        CheckSynchronize(30);
        EXPECT_EQ(steps.load(), stopped); // one suspension is left
        EXPECT_TRUE(thread.Parked(id));
        EXPECT_TRUE(thread.Resume(id));
        // After the second Resume the count of two is used up and the worker runs on.
        PumpUntil([&] { return steps > stopped + 5; });
        EXPECT_FALSE(thread.Resume(id)); // not suspended
        // Unknown ids are refused by both Suspend and Parked.
        EXPECT_FALSE(thread.Suspend(id + 100000));
        EXPECT_FALSE(thread.Parked(id + 100000));
        ASSERT_TRUE(thread.Suspend(id));
        PumpUntil([&] { return thread.Parked(id); });
        stop = true;
        thread.Terminate(); // lets a suspended worker go so that it can end
        PumpUntil([&] { return finished; });
        EXPECT_FALSE(thread.Suspend(id)); // ended
    }
}

// A worker that keeps asking whether it is terminated, posting to the event
// loop and waiting for calls on it holds the component's and the event loop's
// locks much of the time; parking it must never leave one of them held, nor
// the lock of the condition it waits on.
TEST(BvThread, ParkingABusyWorkerNeverLeavesALockHeld) {
    TBvThread thread;
    std::atomic<int> steps{0};
    std::atomic<int> posted{0};
    thread.OnExecute = [&](TObject* sender, void*) {
        while (!static_cast<TBvThread*>(sender)->Terminated()) {
            if (++steps % 2)
                Queue([&] { ++posted; });
            else
                Synchronize([&] { ++posted; });
        }
    };
    bool finished = false;
    thread.OnFinish = [&](TObject*) { finished = true; };
    const THandle id = thread.Execute(nullptr);
    // Two hundred rounds, each waiting for at least one new step before suspending, so suspensions
    // land at changing places in the worker's loop.
    for (int round = 0; round < 200; ++round) {
        const int before = steps;
        PumpUntil([&] { return steps > before; });
        ASSERT_TRUE(thread.Suspend(id)) << "round " << round;
        // Each of these takes a lock the worker also takes.
        EXPECT_FALSE(thread.Terminated());
        CheckSynchronize(0);
        // Resume comes without waiting for Parked, so the worker may be freed before or after it
        // reaches its park point.
        ASSERT_TRUE(thread.Resume(id)) << "round " << round;
    }
    thread.Terminate();
    PumpUntil([&] { return finished; });
    // Shows that the posts and calls reached the GUI thread, so the loop really took those locks.
    EXPECT_GT(posted.load(), 0);
}

// Ending a worker from outside: wherever it is asked to quit, it ends at its next
// park point: its stack unwinds (the lock it holds is let go, destructors run), no
// finish handler runs, no error is shown, and it leaves the count. A worker blocked
// outside a park point (a read) finishes that first and ends at the park point after.
TEST(BvThread, QuitThreadUnwindsTheWorkerAndLeavesItsMutexFree) {
    // Four places a quit can find the worker: polling at a park point, blocked in a read, parked
    // by Suspend, or created suspended and never started.
    enum class TWhere { ParkPoint, BlockingRead, Suspended, NotStarted };
    for (TWhere where :
         {TWhere::ParkPoint, TWhere::BlockingRead, TWhere::Suspended, TWhere::NotStarted}) {
        SCOPED_TRACE(int(where));
        TCapturedReports reports;
        TBvThread thread;
        // For NotStarted the worker is created suspended, so its body never runs and nothing in it
        // is unwound.
        thread.SetRunOnCreate(where != TWhere::NotStarted);
        std::mutex held;
        // A read on an empty pipe blocks the worker outside every park point until the test writes
        // to it.
        int pipeEnds[2];
        ASSERT_EQ(0, pipe(pipeEnds));
        std::atomic<bool> holding{false};
        std::atomic<bool> readDone{false};
        std::atomic<bool> unwound{false};
        std::atomic<bool> returned{false};
        thread.OnExecute = [&](TObject* sender, void*) {
            // Runs only when the body's stack unwinds, so unwound tells the test that destructors
            // ran.
            TScopeExit destructorRan([&] { unwound = true; });
            // Held for the whole body; only unwinding releases it, which try_lock checks below.
            std::lock_guard<std::mutex> guard(held);
            holding = true;
            if (where == TWhere::BlockingRead) {
                char c;
                (void)read(pipeEnds[0], &c, 1); // returns once the test writes
                readDone = true;
                // The first park point after the read, where a quit that came during the read
                // takes effect.
                static_cast<TBvThread*>(sender)->Terminated();
            } else {
                // No park point but the poll: it ends the worker.
                while (!static_cast<TBvThread*>(sender)->Terminated())
                    std::this_thread::yield();
            }
            returned = true;
        };
        int finishes = 0;
        thread.OnFinish = [&](TObject*) { ++finishes; };
        thread.OnFinishAll = [&](TObject*) { ++finishes; };
        const THandle id = thread.Execute(nullptr);
        ASSERT_NE(0u, id);
        // Waits until the body holds the mutex, except for NotStarted, whose body never runs.
        if (where != TWhere::NotStarted)
            PumpUntil([&] { return holding.load(); });
        if (where == TWhere::Suspended) {
            ASSERT_TRUE(thread.Suspend(id));
            PumpUntil([&] { return thread.Parked(id); });
        }
        // An id that names no worker is refused.
        EXPECT_FALSE(thread.QuitThread(id + 100000));
        ASSERT_TRUE(thread.QuitThread(id));
        if (where == TWhere::BlockingRead) {
            // The read is left alone: the worker is still in it.
            CheckSynchronize(30);
            EXPECT_TRUE(thread.OneThreadIsRunning());
            EXPECT_FALSE(readDone.load());
            // Only now does the read return and the worker go on to its park point.
            ASSERT_EQ(1, write(pipeEnds[1], "x", 1));
        }
        PumpUntil([&] { return !thread.OneThreadIsRunning(); });
        // In every case the body never reaches its last line.
        EXPECT_FALSE(returned.load());
        EXPECT_EQ(unwound.load(), where != TWhere::NotStarted);
        ASSERT_TRUE(held.try_lock()); // let go by the unwinding
        held.unlock();
        // Both finish handlers add to this count, so zero shows neither ran for the ended worker.
        EXPECT_EQ(finishes, 0);
        EXPECT_TRUE(reports.reports.empty());
        EXPECT_TRUE(reports.errors.empty());
        EXPECT_FALSE(thread.QuitThread(id)); // gone
        // The component works on as before.
        std::atomic<bool> ran{false};
        thread.SetRunOnCreate(true);
        thread.OnExecute = [&](TObject*, void*) { ran = true; };
        ASSERT_NE(0u, thread.Execute(nullptr));
        // A normal run adds one for OnFinish and one for OnFinishAll, so two marks the whole
        // finish.
        PumpUntil([&] { return finishes == 2; });
        EXPECT_TRUE(ran.load());
        close(pipeEnds[0]);
        close(pipeEnds[1]);
    }
}

namespace {

// Counts entries of /proc/self/fd. Only differences between two calls are used, so whatever the
// listing itself holds open counts the same in each.
int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Pumps until done, at most a minute; false when it never came.
template <typename Pred> bool PumpFor(Pred done) {
    // The deadline is checked between pumps; on expiry it returns false so the caller's ASSERT
    // reports the failure instead of hanging.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        CheckSynchronize(5);
    }
    return true;
}

} // namespace

// Ending a worker ends that worker and nothing else, whatever its handler is doing when
// the request comes: closing a file stream, copying a file with the standard library,
// inside a catch (...) that does not re-throw, opening, writing and closing streams. The
// process lives on, every file the handler opened is closed, and the worker leaves the
// count without its finish handlers.
TEST(BvThread, QuitThreadEndsOnlyTheWorkerWhateverItsHandlerDoes) {
    // Each kind of work is quit many times at changing moments; the ofstream case runs 500 times,
    // the others 100.
    enum class TWork { FileStream, CopyFile, SwallowingCatch, OfStream };
    struct TCase {
        TWork work;
        const char* name;
        int quits;
    } cases[] = {
        {TWork::FileStream, "file stream write and close", 100},
        {TWork::CopyFile, "std::filesystem::copy_file", 100},
        {TWork::SwallowingCatch, "catch (...) without a re-throw", 100},
        {TWork::OfStream, "std::ofstream open, write, close", 500},
    };
    std::string folder = (std::filesystem::temp_directory_path() / "bvquit-XXXXXX").string();
    // mkdtemp replaces the X characters in place in the string's buffer, which is why data() is
    // passed and folder holds the real name afterwards.
    ASSERT_NE(nullptr, mkdtemp(folder.data()));
    // Removes the folder on every way out, an ASSERT failure included.
    TScopeExit removeFolder([&] { std::filesystem::remove_all(folder); });
    const std::string source = folder + "/source.bin";
    {
        std::ofstream out(source, std::ios::binary);
        // A 256 KiB file for copy_file to copy.
        out << std::string(256 * 1024, 'm');
    }
    const std::vector<char> block(64 * 1024, 'b');
    TCapturedReports reports;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before each case's quits and compared after them, so any descriptor a quit left
        // open shows as a difference.
        const int descriptorsBefore = OpenDescriptors();
        std::atomic<int> swallowed{0};
        for (int q = 0; q < c.quits; ++q) {
            // Four target names in turn: quit 6 writes to target2.
            const std::string target = folder + "/target" + std::to_string(q % 4);
            std::atomic<int> laps{0};
            std::atomic<bool> returned{false};
            TBvThread thread;
            // Every kind of work loops, then polls Terminated, the park point where the quit ends
            // it; returned is set only if the loop breaks normally.
            thread.OnExecute = [&](TObject* sender, void*) {
                auto* self = static_cast<TBvThread*>(sender);
                for (;;) {
                    switch (c.work) {
                    case TWork::FileStream: {
                        TFileStream stream("C:" + target, fmCreate);
                        stream.WriteBuffer(block.data(), int64_t(block.size()));
                        break;
                    }
                    case TWork::CopyFile:
                        std::filesystem::copy_file(
                            source, target, std::filesystem::copy_options::overwrite_existing);
                        break;
                    case TWork::SwallowingCatch:
                        try {
                            std::ofstream out(target);
                            out << "lap " << laps.load() << '\n';
                            // Puts a park point inside the try, so a quit can arrive within it and
                            // meet the catch (...) below.
                            self->Terminated();
                        } catch (...) {
                            ++swallowed; // the worker runs on to its next park point
                        }
                        break;
                    case TWork::OfStream: {
                        std::ofstream out(target);
                        out.write(block.data(), 4096);
                        out.close();
                        break;
                    }
                    }
                    ++laps;
                    if (self->Terminated())
                        break;
                }
                returned = true;
            };
            int finishes = 0;
            thread.OnFinish = [&](TObject*) { ++finishes; };
            thread.OnFinishAll = [&](TObject*) { ++finishes; };
            const THandle id = thread.Execute(nullptr);
            ASSERT_NE(0u, id);
            // The request lands after a lap or a few, somewhere in the work.
            const int lapsFirst = q % 3;
            ASSERT_TRUE(PumpFor([&] { return laps.load() >= lapsFirst; })) << "quit " << q;
            ASSERT_TRUE(thread.QuitThread(id));
            ASSERT_TRUE(PumpFor([&] { return !thread.OneThreadIsRunning(); }))
                << "quit " << q << ": the worker never ended";
            // The worker ended at a park point, never by leaving its loop.
            EXPECT_FALSE(returned.load());
            EXPECT_EQ(finishes, 0);
        }
        EXPECT_EQ(OpenDescriptors(), descriptorsBefore) << "files left open";
        // At least one quit must have come inside the try, or the catch case was never tested.
        if (c.work == TWork::SwallowingCatch)
            EXPECT_GT(swallowed.load(), 0) << "no quit came inside the catch";
    }
    // Over every case and every quit, nothing was reported or passed to the exception handler.
    EXPECT_TRUE(reports.reports.empty());
    EXPECT_TRUE(reports.errors.empty());
}

// A thread id of another process is refused: the system would change that
// program's priority.
TEST(BvThread, PrioritiesOfThreadsOfOtherProcessesAreRefused) {
    pid_t child = 0;
    char sleepArg0[] = "sleep";
    char sleepArg1[] = "30";
    char* argv[] = {sleepArg0, sleepArg1, nullptr};
    // A child process gives a real id that is no thread of this process.
    ASSERT_EQ(0, posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ));
    // Kills and reaps the child on every exit from the test.
    TScopeExit reap([&] {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    });
    TBvThread thread;
    // The component refuses to change the priority of a thread of another process.
    EXPECT_FALSE(thread.SetPriority(THandle(child), uint8_t(THREAD_PRIORITY_IDLE)));
    // getpriority can return -1 as a real value, so errno is cleared before it to tell a result
    // from a failure.
    errno = 0;
    EXPECT_EQ(0, getpriority(PRIO_PROCESS, id_t(child))); // untouched
    // The refusal also shows in GetPriority, which returns the error value as one byte.
    EXPECT_EQ(thread.GetPriority(THandle(child)), uint8_t(THREAD_PRIORITY_ERROR_RETURN));
    EXPECT_FALSE(IsThreadOfThisProcess(THandle(child)));
    EXPECT_TRUE(IsThreadOfThisProcess(GetCurrentThreadId()));
    // Id 0 counts as no thread of this process.
    EXPECT_FALSE(IsThreadOfThisProcess(0));
}

TEST(BvThread, WorkersThatDoNotFreeThemselvesAreKeptWithTheirEnd) {
    TCapturedReports reports;
    TBvThread thread;
    thread.SetExclusive(false);
    // Workers started while this is false are kept after they end, with their end state, until
    // FreeWorker.
    thread.SetFreeOnTerminate(false);
    // A non-null params pointer makes the body throw.
    thread.OnExecute = [](TObject*, void* p) {
        if (p)
            throw Exception("broken");
    };
    int finished = 0;
    thread.OnFinish = [&](TObject*) { ++finished; };
    const THandle good = thread.Execute(nullptr);
    int fail = 1;
    const THandle bad = thread.Execute(&fail);
    // The third worker is started with the setting back on, so only it is freed on its own after
    // ending.
    thread.SetFreeOnTerminate(true);
    const THandle freed = thread.Execute(nullptr);
    PumpUntil([&] { return finished == 3; });
    EXPECT_TRUE(thread.WorkerKept(good));
    EXPECT_TRUE(thread.WorkerKept(bad));
    EXPECT_FALSE(thread.WorkerKept(freed));
    // The worker that ended normally holds no exception, while the throwing one keeps its
    // exception, which can be rethrown.
    EXPECT_EQ(thread.WorkerFatalException(good), nullptr);
    ASSERT_NE(thread.WorkerFatalException(bad), nullptr);
    EXPECT_THROW(std::rethrow_exception(thread.WorkerFatalException(bad)), Exception);
    // Freeing succeeds once; the worker is then gone and a second FreeWorker is refused.
    EXPECT_TRUE(thread.FreeWorker(good));
    EXPECT_FALSE(thread.WorkerKept(good));
    EXPECT_FALSE(thread.FreeWorker(good));
    // One report, from the single worker whose body threw.
    EXPECT_EQ(reports.reports.size(), 1u);
}

namespace {

// A dialog whose window records what the component does with it.
class TRecordingDialog : public TBvCustomThreadDialog {
public:
    // Logs each show and close on the dialog's log.
    struct TWindow : TBvThreadDialogForm {
        TRecordingDialog* dialog;
        explicit TWindow(TRecordingDialog* d) : dialog(d) {}
        // A modal show pumps until CloseForm sets closed, so it blocks its caller as a modal
        // window's loop would.
        void ShowForm(bool modal) override {
            dialog->log.push_back(modal ? "show modal" : "show");
            if (modal) // a modal window runs its own loop until it is closed
                while (!closed)
                    CheckSynchronize(10);
        }
        void CloseForm() override {
            closed = true;
            dialog->log.push_back("close");
        }
        bool closed = false;
    };
    // A TBvThread given this dialog reads nullptr from ThreadDialog once the dialog is destroyed,
    // which ADestroyedDialogIsForgotten checks.
    ~TRecordingDialog() override { DetachThreads(); }
    // Returns nullptr when ShowDialog is off, so no window exists. Otherwise windows owns each
    // window made, and SetThreadDialogForm hands it to the dialog.
    TBvThreadDialogForm* CreateThreadDialogForm(TBvThread&) override {
        if (!DialogOptions().ShowDialog())
            return nullptr;
        windows.push_back(std::make_unique<TWindow>(this));
        SetThreadDialogForm(windows.back().get());
        return windows.back().get();
    }
    // Recorded so the test sees when options are applied.
    void TransferDialogOptions() override { log.push_back("apply"); }
    std::vector<std::string> log;
    std::vector<std::unique_ptr<TWindow>> windows;

protected:
    std::unique_ptr<TBvThreadBaseDialogOptions> CreateDialogOptions() override {
        return std::make_unique<TBvThreadBaseDialogOptions>(*this);
    }
};

} // namespace

TEST(BvThread, TheThreadDialogShowsItsWindowWhileWorkersRun) {
    TRecordingDialog dialog;
    TBvThreadBaseDialogOptions& options = dialog.DialogOptions();
    // The defaults as first read: dialog off, modal, cancel button shown and enabled, elapsed time
    // shown.
    EXPECT_TRUE(options.EnableCancelButton());
    EXPECT_FALSE(options.ShowDialog());
    EXPECT_TRUE(options.ShowModal());
    EXPECT_TRUE(options.ShowCancelButton());
    EXPECT_TRUE(options.ShowElapsedTime());
    EXPECT_EQ(options.CancelButtonCaption(), "Cancel");
    options.SetCaption("Copying");
    options.SetShowDialog(true); // no window shown: nothing to apply
    // After both setters the log holds a single apply.
    EXPECT_EQ(dialog.log, std::vector<std::string>{"apply"});
    dialog.log.clear();

    TBvThread thread;
    thread.SetThreadDialog(&dialog);
    std::vector<std::string> events;
    thread.OnExecute = [](TObject*, void*) {};
    // Copies the log at OnFinishAll, so the events show where show and close came relative to it.
    thread.OnFinishAll = [&](TObject*) {
        events = dialog.log;
        events.push_back("finish all");
    };
    // Modal: Execute returns once the last finish handler has closed the window.
    ASSERT_NE(0u, thread.Execute(nullptr));
    EXPECT_EQ(events, (std::vector<std::string>{"show modal", "close", "finish all"}));
    // Once closed, the dialog no longer holds a window.
    EXPECT_EQ(dialog.ThreadDialogForm(), nullptr);

    // Modeless, started suspended: the window comes with Resume.
    dialog.log.clear();
    options.SetShowModal(false);
    thread.SetRunOnCreate(false);
    const THandle id = thread.Execute(nullptr);
    // A worker created suspended shows no window until it is resumed.
    EXPECT_TRUE(dialog.log.empty());
    EXPECT_TRUE(thread.Resume(id));
    EXPECT_EQ(dialog.log, std::vector<std::string>{"show"});
    PumpUntil([&] { return !thread.OneThreadIsRunning(); });
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"show", "close"}));

    // With the dialog turned off CreateThreadDialogForm returns nullptr, so a whole run leaves the
    // log empty.
    options.SetShowDialog(false);
    dialog.log.clear();
    thread.SetRunOnCreate(true);
    thread.Execute(nullptr);
    PumpUntil([&] { return !thread.OneThreadIsRunning(); });
    EXPECT_TRUE(dialog.log.empty());
}

TEST(BvThread, ADestroyedDialogIsForgotten) {
    TBvThread thread;
    {
        // The dialog lives only in this block, so it is destroyed while the component still points
        // at it.
        TRecordingDialog dialog;
        thread.SetThreadDialog(&dialog);
        EXPECT_EQ(thread.ThreadDialog(), &dialog);
    }
    EXPECT_EQ(thread.ThreadDialog(), nullptr);
    bool finished = false;
    thread.OnExecute = [](TObject*, void*) {};
    thread.OnFinishAll = [&](TObject*) { finished = true; };
    // The component runs as usual with no dialog after its dialog is gone.
    thread.Execute(nullptr);
    PumpUntil([&] { return finished; });
}
