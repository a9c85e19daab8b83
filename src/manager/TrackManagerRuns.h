// The runs on the card and the file adds: the busy guard the commands ask (which job runs)
// and the mail that takes the workers' results to the GUI thread. Each kind of run is a job
// of its own, with one shape: the command makes it and starts it (its workers begin, the job
// becomes the one that runs), its steps run on its own workers, and its finish, on the GUI
// thread, applies what the workers posted and ends the run:
//   TUpdateJob    UpdateJob.h     "Update mobile": the plan, the copy pass, the convert pass
//                                 (with its encoder, EncoderRun.h), the database build
//   TCardReadJob  CardReadJob.h   "Read iTunesDB", "Scan mobile", the card file scan and the
//                                 dead-file check
//   TAddJob       AddJob.h        a file add cut into pieces, with its folder search
// The jobs include this header; it includes none of theirs.
//
// A run's workers never touch the manager: each takes what it needs as a plan made on the
// GUI thread before it starts, and posts log lines, progress and row results back through
// the mail, where they are applied by row serial.
#pragma once

#include "BvThread.h"
#include "Dispatcher.h"
#include "TrackManager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What every job is: its kind, and what the busy guard asks of it. The rest is its own.
struct TRunJob {
    explicit TRunJob(TTrackManager::TRunKind kind) : Kind(kind) {}
    virtual ~TRunJob() = default;
    const TTrackManager::TRunKind Kind;
    // GUI thread, Stop (or the manager closing), with the stop flag set: whatever the job's
    // workers wait for ends now.
    virtual void Stop() {}
    // Whether a worker of the job still runs.
    virtual bool WorkersRunning() const { return false; }
    // Waits up to waitMs for what the job started outside the program, then names what of
    // the job still runs ("the copy worker", "the encoder (process 42)").
    virtual std::vector<std::string> StillRunning(int /*waitMs*/) const { return {}; }
};

struct TTrackManager::TRuns {
    explicit TRuns(TTrackManager& owner);
    ~TRuns();

    TTrackManager& Owner;

    // ---- The busy guard (GUI thread) -------------------------------------------
    // The job that runs, or the one that ran last: it stays until the next one begins.
    std::shared_ptr<TRunJob> Job;
    TRunKind Running = TRunKind::None;
    // Jobs begun and not yet ended, of any kind. The commands refuse to start one while
    // another runs, so it is never more than one.
    int JobsRunning = 0;
    // A job begins or ends: it becomes the one that runs, the busy state, the flush timer
    // and the windows told.
    void BeginRun(std::shared_ptr<TRunJob> job);
    void EndRun();
    // The job that runs (or ran last) when it is of that kind, else null.
    template <class TJob> TJob* JobAs() const { return dynamic_cast<TJob*>(Job.get()); }

    // Jobs that ran before the one in Job, kept until their workers have let go: a job's
    // finish may still be on its way out when the next job begins.
    std::vector<std::shared_ptr<TRunJob>> Retired;
    // Whether the run must stop (Stop pressed, or the manager closing).
    std::atomic<uint8_t>& Cancel;

    // ---- The window's three bars ---------------------------------------------------
    int Progress1Pos = 0, Progress1Max = 100;
    int Progress2Pos = 0, Progress2Max = 100;
    int ProgressAllPos = 0, ProgressAllMax = 30;
    // Shows the bars, at most once per FlushInterval unless forced.
    void ShowProgress(bool force = false);

    // ---- Results on their way to the GUI thread --------------------------------------
    // Workers put their results here; the GUI thread applies them in batches, at most
    // once per FlushInterval, so the window keeps up whatever the number of files.
    static constexpr std::chrono::milliseconds FlushInterval{40};
    std::mutex MailLock;
    std::vector<std::function<void(TTrackManager&)>> Mail;
    bool FlushQueued = false;
    std::chrono::steady_clock::time_point LastFlush{};
    // GUI thread: inside a flush, progress is shown once at its end.
    bool InFlush = false;
    bool ProgressDirty = false;
    std::chrono::steady_clock::time_point LastShown{};
    // Picks up what arrived too soon after a flush, while a run is on.
    TMainThreadTimer FlushTimer;
    int FlushCount = 0;
    // Posts a call to the GUI thread that runs only while the manager lives.
    void Post(std::function<void(TTrackManager&)> call);
    void PostLog(const std::string& message);
    void PostProgress(TProgressBarId bar, int delta, int position = -1);
    // GUI thread: applies every result the workers have put so far.
    void Flush();

    // A liveness token the posted calls hold: cleared when the runs go.
    std::shared_ptr<TTrackManager*> Alive;
};

// The encoder's private folder in the temporary folder: this prefix, "-" and six characters.
inline constexpr std::string_view ConvertFolderPrefix = "brisvane-convert";

// A worker of a job: runs step on its own thread, then finish on the GUI thread, which does
// nothing once the manager has gone.
std::unique_ptr<TBvThread> MakeJobWorker(TTrackManager::TRuns& runs, std::function<void()> step,
                                         std::function<void()> finish);

// The runs, made on first use (GUI thread).
TTrackManager::TRuns& RunsOf(TTrackManager& manager);
