// The runs' shared part: the workers and the encoder runner, the busy guard and the job that
// runs, Stop, the mail from the workers, the bars, and closing during a run.
#include "TrackManagerRuns.h"

#include "AddJob.h"
#include "CardReadJob.h"
#include "PhoneCard.h"
#include "RtFileUtils.h"
#include "ScopeExit.h"
#include "UpdateJob.h"

#include <algorithm>
#include <csignal>

TTrackManager::TRuns& RunsOf(TTrackManager& manager) {
    if (!manager.Runs)
        manager.Runs = std::make_shared<TTrackManager::TRuns>(manager);
    return *manager.Runs;
}

// ---- The workers -------------------------------------------------------------------

TTrackManager::TRuns::TRuns(TTrackManager& owner)
    : Owner(owner), Cancel(owner.Model.CancelRequested),
      Alive(std::make_shared<TTrackManager*>(&owner)) {
    auto makeThread = [] {
        auto t = std::make_unique<TBvThread>();
        t->SetExclusive(true);
        t->SetRunOnCreate(true);
        t->SetFreeOnTerminate(true);
        return t;
    };
    // The finish handlers run on the GUI thread, and do nothing once the manager goes.
    auto finish = [this](auto step) {
        return [this, step](TObject*) {
            BV_ASSERT_GUI_THREAD();
            if (*Alive)
                step();
        };
    };
    auto update = [this] { return JobAs<TUpdateJob>(); };
    ThreadCopy = makeThread();
    ThreadCopy->OnExecute = [](TObject*, void* job) { static_cast<TUpdateJob*>(job)->CopyPass(); };
    ThreadCopy->OnFinish = finish([update] { update()->CopyPassFinish(); });
    ThreadConvert = makeThread();
    ThreadConvert->OnExecute = [](TObject*, void* job) {
        static_cast<TUpdateJob*>(job)->ConvertPass();
    };
    ThreadConvert->OnFinish = finish([update] { update()->ConvertPassFinish(); });
    ThreadBuildDB = makeThread();
    ThreadBuildDB->OnExecute = [](TObject*, void* job) {
        static_cast<TUpdateJob*>(job)->BuildPass();
    };
    ThreadBuildDB->OnFinish = finish([update] { update()->BuildFinish(); });
    ThreadReadCard = makeThread();
    ThreadReadCard->OnExecute = [](TObject*, void* job) {
        static_cast<TCardReadJob*>(job)->Read();
    };
    ThreadReadCard->OnFinish = finish([this] { JobAs<TCardReadJob>()->Apply(); });
    FlushTimer.SetEnabled(false);
    FlushTimer.SetInterval(static_cast<uint32_t>(FlushInterval.count()));
    FlushTimer.SetOnTimer([this] {
        bool pending;
        {
            std::lock_guard<std::mutex> guard(MailLock);
            pending = !Mail.empty();
        }
        if (pending)
            Flush();
        else if (ProgressDirty)
            ShowProgress();
    });
    BvCreateProcess1 = std::make_unique<TBvCreateProcess>();
    BvCreateProcess1->OnTerminate = [this](TObject*, uint32_t exitCode) {
        Owner.Model.ConverterRunning = 0;
        std::string output;
        TStringList& lines = BvCreateProcess1->OutputLines();
        for (int i = std::max(0, lines.Count() - 3); i < lines.Count(); ++i) {
            const std::string line = Trim(lines[i]);
            if (line.empty())
                continue;
            if (!output.empty())
                output += ' ';
            output += line;
        }
        {
            std::lock_guard<std::mutex> guard(EncoderLock);
            EncoderEnded = true;
            EncoderExitCode = exitCode;
            EncoderOutput = output;
        }
        EncoderChanged.notify_all();
    };
}

TTrackManager::TRuns::~TRuns() {
    *Alive = nullptr;
    Cancel = 1;
    if (BvCreateProcess1) {
        BvCreateProcess1->KillProcessGroup(SIGKILL);
        BvCreateProcess1->StopWaiting();
    }
    NotifyEncoder();
    // The thread components wait for their workers and run the finish handlers,
    // which see the manager gone and do nothing. The job the workers worked for goes last.
    ThreadBuildDB.reset();
    ThreadCopy.reset();
    ThreadConvert.reset();
    ThreadReadCard.reset();
    BvCreateProcess1.reset();
    Job.reset();
}

void TTrackManager::TRuns::NotifyEncoder() {
    { std::lock_guard<std::mutex> guard(EncoderLock); }
    EncoderChanged.notify_all();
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
    Running = job->Kind;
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
    TUpdateJob* update = runs.JobAs<TUpdateJob>();
    if (update && update->StopTag == 1) {
        Model.CancelRequested = 1;
        TransFlashTimer.Enabled = true;
        // The encoder and everything it started end with the run.
        runs.BvCreateProcess1->KillProcessGroup(SIGKILL);
        runs.BvCreateProcess1->StopWaiting();
        runs.NotifyEncoder();
        update->StopTag = 0;
    }
    Model.CancelRequested = 1;
    runs.NotifyEncoder();
    TransFlashTimer.Enabled = true;
}

std::vector<std::string> TTrackManager::StopAndWaitForWorkers(int timeoutMs) {
    std::vector<std::string> left;
    if (!Runs)
        return left;
    auto& runs = *Runs;
    const TBvChildWatch encoder = runs.BvCreateProcess1->LastChild();
    if (IsBusy())
        btnCancelClick();
    // The finish handlers run through the dispatcher, so it is pumped while waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto anyRunning = [&] {
        return IsBusy() || runs.ThreadCopy->OneThreadIsRunning() ||
               runs.ThreadConvert->OneThreadIsRunning() ||
               runs.ThreadBuildDB->OneThreadIsRunning() ||
               runs.ThreadReadCard->OneThreadIsRunning();
    };
    // The runs that go on a timer's ticks (an add, the track view's fill) end on them.
    while (anyRunning() && std::chrono::steady_clock::now() < deadline) {
        CheckSynchronize(20);
        FireDueTimers();
    }
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (!encoder.WaitDone(static_cast<int>(std::max<int64_t>(0, rest.count()))))
        left.push_back("the encoder (process " + IntToStr(runs.BvCreateProcess1->ProcessId()) +
                       ")");
    if (runs.ThreadCopy->OneThreadIsRunning())
        left.push_back("the copy worker");
    if (runs.ThreadConvert->OneThreadIsRunning())
        left.push_back("the convert worker");
    if (runs.ThreadBuildDB->OneThreadIsRunning())
        left.push_back("the database build");
    if (runs.ThreadReadCard->OneThreadIsRunning())
        left.push_back("the card read");
    return left;
}
