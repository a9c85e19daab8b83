// The runs' shared part: the busy guard and the job that runs, Stop, the mail from the
// workers, the bars, and closing during a run.
#include "TrackManagerRuns.h"

#include "RtFileUtils.h"
#include "ScopeExit.h"

#include <algorithm>

TTrackManager::TRuns& RunsOf(TTrackManager& manager) {
    if (!manager.Runs)
        manager.Runs = std::make_shared<TTrackManager::TRuns>(manager);
    return *manager.Runs;
}

// ---- The runs ------------------------------------------------------------------------

TTrackManager::TRuns::TRuns(TTrackManager& owner)
    : Owner(owner), Cancel(owner.Model.CancelRequested),
      Alive(std::make_shared<TTrackManager*>(&owner)) {
    FlushTimer.SetEnabled(false);
    FlushTimer.SetInterval(static_cast<uint32_t>(FlushInterval.count()));
    FlushTimer.SetOnTimer([this] {
        // A flush queued by a worker may just have run: the tick then leaves the mail for
        // the next one, so the GUI thread takes results once per interval, not twice.
        bool pending;
        {
            std::lock_guard<std::mutex> guard(MailLock);
            pending = !Mail.empty() && !FlushQueued &&
                      std::chrono::steady_clock::now() - LastFlush >= FlushInterval;
        }
        if (pending)
            Flush();
        else if (ProgressDirty)
            ShowProgress();
    });
}

TTrackManager::TRuns::~TRuns() {
    *Alive = nullptr;
    Cancel = 1;
    if (Job)
        Job->Stop();
    // The jobs wait for their workers and run the finish handlers, which see the manager
    // gone and do nothing.
    Retired.clear();
    Job.reset();
}

std::unique_ptr<TBvThread> MakeJobWorker(TTrackManager::TRuns& runs, std::function<void()> step,
                                         std::function<void()> finish) {
    auto t = std::make_unique<TBvThread>();
    t->SetExclusive(true);
    t->SetRunOnCreate(true);
    t->SetFreeOnTerminate(true);
    t->OnExecute = [step = std::move(step)](TObject*, void*) { step(); };
    // The finish runs on the GUI thread, and does nothing once the manager goes.
    t->OnFinish = [alive = runs.Alive, finish = std::move(finish)](TObject*) {
        BV_ASSERT_GUI_THREAD();
        if (*alive)
            finish();
    };
    return t;
}

// ---- Mail from the workers -------------------------------------------------------------

void TTrackManager::TRuns::Post(std::function<void(TTrackManager&)> call) {
    bool queue = false;
    {
        std::lock_guard<std::mutex> guard(MailLock);
        Mail.push_back(std::move(call));
        if (!FlushQueued && std::chrono::steady_clock::now() - LastFlush >= FlushInterval) {
            FlushQueued = true;
            queue = true;
        }
    }
    // Sooner than that, the flush timer (or the worker's finish) takes the results.
    if (queue)
        Queue([alive = Alive] {
            BV_ASSERT_GUI_THREAD();
            if (*alive)
                (*alive)->Runs->Flush();
        });
}

void TTrackManager::TRuns::Flush() {
    BV_ASSERT_GUI_THREAD();
    std::vector<std::function<void(TTrackManager&)>> calls;
    {
        std::lock_guard<std::mutex> guard(MailLock);
        calls.swap(Mail);
        FlushQueued = false;
        LastFlush = std::chrono::steady_clock::now();
    }
    if (calls.empty())
        return;
    ++FlushCount;
    const bool outer = !InFlush;
    InFlush = true;
    {
        TScopeExit leave([this, outer] {
            if (outer)
                InFlush = false;
        });
        for (auto& call : calls)
            call(Owner);
    }
    if (outer)
        ShowProgress(true);
}

void TTrackManager::TRuns::PostLog(const std::string& message) {
    Post([message](TTrackManager& m) { m.Log.AddLog(message); });
}

void TTrackManager::TRuns::PostProgress(TProgressBarId bar, int delta, int position) {
    Post([bar, delta, position](TTrackManager& m) {
        auto& runs = *m.Runs;
        int* pos = bar == TProgressBarId::Copy     ? &runs.Progress1Pos
                   : bar == TProgressBarId::Encode ? &runs.Progress2Pos
                                                   : &runs.ProgressAllPos;
        if (position >= 0)
            *pos = position;
        *pos += delta;
        runs.ShowProgress();
    });
}

void TTrackManager::TRuns::ShowProgress(bool force) {
    ProgressDirty = true;
    if (InFlush || !Owner.ProgressSink)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - LastShown < FlushInterval)
        return;
    LastShown = now;
    ProgressDirty = false;
    Owner.ProgressSink(TProgressBarId::Copy, Progress1Pos, Progress1Max);
    Owner.ProgressSink(TProgressBarId::Encode, Progress2Pos, Progress2Max);
    Owner.ProgressSink(TProgressBarId::All, ProgressAllPos, ProgressAllMax);
}

// ---- The busy guard ----------------------------------------------------------------------

void TTrackManager::TRuns::BeginRun(std::shared_ptr<TRunJob> job) {
    // A run reads and changes the track list: a sort of it on its worker ends first.
    Owner.FinishTrackSort();
    Running = job->Kind;
    // The job that ran last may be inside its finish still (a box it opened lets this
    // command in): it goes once its workers have let go.
    if (Job)
        Retired.push_back(std::move(Job));
    std::erase_if(Retired, [](const auto& old) { return !old->WorkersRunning(); });
    Job = std::move(job);
    ++JobsRunning;
    {
        std::lock_guard<std::mutex> guard(MailLock);
        LastFlush = {};
    }
    FlushTimer.SetEnabled(true);
    if (Owner.RunSink)
        Owner.RunSink(Running, true);
}

void TTrackManager::TRuns::EndRun() {
    --JobsRunning;
    const TRunKind kind = Running;
    Running = TRunKind::None;
    Flush();
    FlushTimer.SetEnabled(false);
    ShowProgress(true);
    if (Owner.RunSink)
        Owner.RunSink(kind, false);
}

bool TTrackManager::IsBusy() const {
    return Runs && Runs->JobsRunning > 0;
}

TTrackManager::TRunKind TTrackManager::CurrentRun() const {
    return IsBusy() ? Runs->Running : TRunKind::None;
}

const std::vector<TCommand>& TTrackManager::CommandsHeldWhileBusy() {
    using C = TCommand;
    static const std::vector<TCommand> commands = {
        // The card commands.
        C::btnUpdateMobileClick, C::btnScanClick, C::ReadiTuneDB1Click, C::Checkforbadfiles1Click,
        C::DeletephoneDB1Click, C::btnScanMobileClick,
        // What changes the track list.
        C::btnAddFileClick, C::btnAddDIRClick, C::BvDragDrop1Drop, C::btnRemoveClick,
        C::btnResetProgClick, C::Copytotracklist1Click, C::MenuItem1Click,
        // Sorting.
        C::SortbyArtist1Click, C::SortbyTitle1Click, C::SortbyAlbum1Click, C::SortbyBitrate1Click,
        C::SortbySize1Click, C::Sortbylength1Click,
        // The playlists.
        C::mbNewPlstClick, C::Renameplaylist1Click, C::Deleteplaylist1Click,
        C::Clearplaylists2Click, C::ListBoxPlayListsDragDrop, C::MoveUp2Click, C::MoveDown2Click,
        C::CopyToPlayListPopup1Click, C::BvPlaylistGLDragDrop};
    return commands;
}

// ---- Stop and closing ------------------------------------------------------------------

void TTrackManager::btnCancelClick() {
    BV_ASSERT_GUI_THREAD();
    auto& runs = RunsOf(*this);
    Model.CancelRequested = 1;
    // The job ends what its workers wait for: the update its encoder, with everything it
    // started.
    if (runs.Job)
        runs.Job->Stop();
    TransFlashTimer.Enabled = true;
}

std::vector<std::string> TTrackManager::StopAndWaitForWorkers(int timeoutMs) {
    std::vector<std::string> left;
    if (!Runs)
        return left;
    auto& runs = *Runs;
    const std::shared_ptr<TRunJob> job = runs.Job;
    if (IsBusy())
        btnCancelClick();
    // The finish handlers run through the dispatcher, so it is pumped while waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto anyRunning = [&] { return IsBusy() || (job && job->WorkersRunning()); };
    // The runs that go on a timer's ticks (an add, the track view's fill) end on them.
    while (anyRunning() && std::chrono::steady_clock::now() < deadline) {
        CheckSynchronize(20);
        FireDueTimers();
    }
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (job)
        left = job->StillRunning(static_cast<int>(std::max<int64_t>(0, rest.count())));
    return left;
}
