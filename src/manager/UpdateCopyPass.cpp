// The copy pass: its jobs, made from the rows when the run is planned (the tracks that are
// not re-encoded), then on its worker those tracks put on the card as they are. A track
// already there is not copied again; a track whose source is gone, or that no longer fits,
// is passed over and the pass goes on; a card that goes or fails ends it.
#include "UpdateJob.h"

#include "AudioKind.h"
#include "BvMpegFrameWalk.h"
#include "Files.h"
#include "RtFileUtils.h"
#include "SideWorker.h"

namespace {

// How one track's copy ended.
enum class TCopied { Done, PassedOver, PassFailed, Stopped };

// The pass's own account: why it failed, and how many tracks it passed over.
struct TCopyPassRun {
    explicit TCopyPassRun(TUpdateJob& job) : Job(job) {}
    TUpdateJob& Job;
    const TManagerMessages& Msg = Job.Texts;
    TPhoneCard& Card = *Job.Card;
    const std::string CardAbsentText = Msg.Fmt(MessageName::CardAbsent, {Card.DriveText()});
    std::string Failure;
    int NotCopied = 0;
    // Beside the copies: the walk over each MP3's frames, and the look at the next file.
    // One thread for both, so the copy of a file mostly finds it awake.
    TSideWorker Side;

    TCopied Fail(const std::string& text) {
        Failure = text;
        Job.Runs.PostLog(text);
        return TCopied::PassFailed;
    }
    // The job being copied: where its new copy cannot be placed, the card's own copy of
    // the track stays.
    const TCopyJob* Current = nullptr;
    TCopied PassOver(const std::string& text) {
        if (Current && Job.KeepCardCopy(Current->CardCopy, Current->Dest, Current->Serial, text)) {
            Job.Runs.PostProgress(TProgressBarId::All, 100);
            return TCopied::PassedOver;
        }
        if (!text.empty())
            Job.Runs.PostLog(text);
        Job.Runs.PostProgress(TProgressBarId::All, 100);
        ++NotCopied;
        return TCopied::PassedOver;
    }
    // The track does not fit on the card.
    TCopied SkipForSpace(const TCopyJob& job) {
        const std::string name = ExtractFileName(job.Source);
        if (Job.KeepCardCopy(job.CardCopy, job.Dest, job.Serial,
                             Msg.Fmt(MessageName::SkeepingFile, {name}))) {
            Job.Runs.PostProgress(TProgressBarId::All, 100);
            return TCopied::PassedOver;
        }
        Job.PostSkippedForSpace(name, job.Serial);
        Job.Runs.PostProgress(TProgressBarId::All, 100);
        ++NotCopied;
        return TCopied::PassedOver;
    }
    std::vector<const TCopyJob*> NameCopies();
    TCopied CopyOne(const TCopyJob& job, TSideTask<std::string>& leftOut);
    TCopied CopyFile(const TCopyJob& job, int64_t size, TBvMpegFrameWalk* walk, std::string& dest);
    void Described(uint64_t serial, const std::string& dest, bool sizeAsListed,
                   const TTrackRowSnapshot& fresh);
};

void PointRowAt(TTrackManager::TRuns& runs, uint64_t serial, const std::string& dest) {
    runs.Post([serial, dest](TTrackManager& m) {
        const int row = m.Model.RowOfSerial(serial);
        if (row >= 0)
            TrackColumn(m.Model.TrackListHolder, TTrackColumn::FileName).Put(row, dest);
    });
}

// First, tracks whose file already lies in the upload folder under its own name are not
// copied again, but only where no other row claims that name. Then every other track gets
// a name of its own; one whose file already lies there under that name is not copied
// either. What is left to copy comes back.
std::vector<const TCopyJob*> TCopyPassRun::NameCopies() {
    auto& cancel = Job.Runs.Cancel;
    auto& jobs = Job.CopyJobs;
    std::vector<bool> there(jobs.size(), false);
    for (size_t i = 0; i < jobs.size() && !cancel; ++i) {
        TCopyJob& job = jobs[i];
        if (!Card.NameTaken(job.OwnName) &&
            Card.SameFileThere(job.Source, Card.UploadFolder() + job.OwnName)) {
            job.Dest = Card.ClaimUploadName(job.OwnName);
            there[i] = true;
        }
    }
    std::vector<const TCopyJob*> toCopy;
    for (size_t i = 0; i < jobs.size() && !cancel; ++i) {
        TCopyJob& job = jobs[i];
        if (!there[i]) {
            job.Dest = Card.ClaimUploadName(job.UploadName);
            there[i] = Card.SameFileThere(job.Source, job.Dest);
        }
        if (there[i]) {
            // What an earlier run put there of a file the phone cannot play goes too.
            if (const std::string why = Job.LeftOutText(job.Source); !why.empty()) {
                // Left as it is when it cannot go: the database does not list it.
                Card.DeleteFile(job.Dest);
                Job.Runs.PostLog(why);
                ++NotCopied;
                continue;
            }
            // The database lists the name the file really has.
            job.Dest = Card.RealPath(job.Dest);
            PointRowAt(Job.Runs, job.Serial, job.Dest);
            Job.Runs.PostLog(Msg.Fmt(MessageName::NoSenseToCopy, {ExtractFileName(job.Source)}));
        } else {
            toCopy.push_back(&job);
            Job.Runs.Post([](TTrackManager& m) {
                m.Runs->ProgressAllMax += 100;
                m.Runs->ShowProgress();
            });
        }
    }
    return toCopy;
}

// leftOut tells why the source cannot go onto the card (empty when it can), looked at while
// the track before was copied.
TCopied TCopyPassRun::CopyOne(const TCopyJob& job, TSideTask<std::string>& leftOut) {
    Current = &job;
    if (!Card.Present())
        return Fail(CardAbsentText);
    const std::string name = ExtractFileName(job.Source);
    int64_t size = FileExists(job.Source) ? GetSizeOfFile(job.Source) : -1;
    if (size < 0)
        return PassOver(Msg.Fmt(MessageName::FileMissing, {job.Source}));
    // A file the phone could not play (or that cannot be read) is left out, not listed as
    // a track of no length.
    if (const std::string why = leftOut.Get(); !why.empty())
        return PassOver(why);
    // The room for the database is kept whether the free-space check is on or off: the
    // check decides only whether the run warns before it starts.
    if (!Card.Reserve(size)) {
        if (!Card.Present())
            return Fail(CardAbsentText);
        return SkipForSpace(job);
    }
    Job.Runs.PostLog(Msg.Fmt(MessageName::CopyingFile, {name}));
    // An MP3's frames are walked in the bytes the copy copies, beside it: its header may
    // promise more audio than the file holds.
    TBvMpegFrameWalk walk;
    const bool mp3 = AudioKindOf(job.Source) == TAudioKind::Mp3;
    std::string dest;
    const TCopied copied = CopyFile(job, size, mp3 ? &walk : nullptr, dest);
    if (copied != TCopied::Done)
        return copied;
    // The copy is of the whole source as it was when it was opened: one that changed just
    // before is measured again as the file it now is.
    try {
        size = GetSizeOfFile(dest);
    } catch (const Exception&) {
        // As measured before, then.
    }
    // The row describes the file on the card: a source that grew or shrank since it was
    // added gets its size, length and bitrate read again from the copy, and one that is no
    // readable music file any more is left out.
    TTrackRowSnapshot fresh;
    if (size != job.ListedSize && !ReadCardFileAgain(dest, fresh)) {
        Card.DeleteFile(dest);
        return PassOver(Msg.Fmt(MessageName::NoLongerMusic, {job.Source}));
    }
    // Not one frame of audio: the phone would list a track that plays nothing.
    if (mp3 && walk.Frames() == 0 && !walk.SawFreeFormat()) {
        Card.DeleteFile(dest);
        return PassOver(Msg.Fmt(MessageName::NoAudioFrames, {job.Source}));
    }
    if (mp3 && walk.Frames() > 0) {
        fresh.Size = IntToStr(size);
        fresh.Time = PlayingTimeText(walk.Milliseconds());
    }
    Job.Runs.PostLog(dest + Msg.Text(MessageName::SuccessfullyCopied));
    Described(job.Serial, dest, size == job.ListedSize, fresh);
    Job.Runs.PostProgress(TProgressBarId::All, 100);
    return TCopied::Done;
}

// The copy itself, with the space reserved for it; Done once the card holds the whole file,
// whose card path (as the file is really named) comes back in dest.
TCopied TCopyPassRun::CopyFile(const TCopyJob& job, int64_t size, TBvMpegFrameWalk* walk,
                               std::string& dest) {
    TPutOptions options;
    options.Cancel = &Job.Runs.Cancel;
    bool first = true;
    options.Progress = [&](int percent) {
        Job.Runs.PostProgress(TProgressBarId::Copy, 0, percent);
        if (first && Job.Seams.AfterFirstCopyBlock) {
            first = false;
            Job.Seams.AfterFirstCopyBlock();
        }
    };
    if (walk) {
        options.Block = [walk](const uint8_t* data, size_t n) { walk->Feed(data, n); };
        options.Beside = &Side;
    }
    const TPutResult put = Card.PutFile(job.Source, job.Dest, options);
    Card.Release(size);
    dest = put.Dest;
    switch (put.Outcome) {
    case TPutOutcome::Done:
        return TCopied::Done;
    case TPutOutcome::Stopped:
        return TCopied::Stopped;
    case TPutOutcome::SourceFault:
        if (!FileExists(job.Source))
            return PassOver(Msg.Fmt(MessageName::FileMissing, {job.Source}));
        if (put.SourceChanged)
            return PassOver(Msg.Fmt(MessageName::SourceChanged, {job.Source, put.Error}));
        // The source's fault is this track's alone: the others still go onto the card.
        return PassOver(Msg.Fmt(MessageName::SourceUnreadable, {job.Source, put.Error}));
    case TPutOutcome::CardFull:
        // The card filled up sooner than its free space said (its clusters): the track
        // does not fit, as when the space check finds it so.
        return SkipForSpace(job);
    case TPutOutcome::FileRefused:
        // The card would not take this one file: the others still go onto it, and the
        // database lists what is there.
        return PassOver(Msg.Fmt(MessageName::CopyFailed,
                                {ExtractFileName(job.Source) + ": " + PutFailure(Msg, put)}));
    case TPutOutcome::CardFailed:
        break;
    }
    if (put.LinkRefused)
        return Fail(Msg.Fmt(MessageName::LinkRefused, {put.Link}));
    return Fail(Card.Present() ? Msg.Fmt(MessageName::CopyFailed, {PutFailure(Msg, put)})
                               : CardAbsentText);
}

// The row points at its card file, with the figures read again when the source changed or
// the frames were counted.
void TCopyPassRun::Described(uint64_t serial, const std::string& dest, bool sizeAsListed,
                             const TTrackRowSnapshot& fresh) {
    if (sizeAsListed && fresh.Time.empty()) {
        PointRowAt(Job.Runs, serial, dest);
        return;
    }
    Job.Runs.Post([serial, dest, fresh](TTrackManager& m) {
        const int row = m.Model.RowOfSerial(serial);
        if (row < 0)
            return;
        auto& t = m.Model.TrackListHolder;
        TrackColumn(t, TTrackColumn::FileName).Put(row, dest);
        TrackColumn(t, TTrackColumn::Size).Put(row, fresh.Size);
        TrackColumn(t, TTrackColumn::Time).Put(row, fresh.Time);
        if (!fresh.BitRate.empty())
            TrackColumn(t, TTrackColumn::BitRate).Put(row, fresh.BitRate);
    });
}

} // namespace

std::string PutFailure(const TManagerMessages& msg, const TPutResult& put) {
    return put.NotThere ? msg.Fmt(MessageName::NotThereAfterCopy, {put.Dest}) : put.Error;
}

// The copy pass's tracks: every row not yet on the card that is not re-encoded, with its
// own name on the card and the name it wants there; the pass claims one of them as it goes.
void TUpdateJob::PlanCopyJobs(const TCardNaming& naming, const std::vector<int>& positions) {
    TTrackManager& m = Owner;
    CopyJobs.clear();
    for (int r = 0; r < m.Model.TrackCount(); ++r) {
        std::string fileName;
        m.Model.GetTrackField(r, TTrackColumn::FileName, fileName);
        if (Card->Holds(fileName) || m.TrackWouldBeReencoded(r))
            continue;
        TCopyJob job;
        job.Serial = m.Model.RowSerial(r);
        job.Source = fileName;
        job.OwnName = CardFileName(ExtractFileName(fileName));
        job.UploadName =
            UploadNameFor(UploadNameFieldsOf(m.Model.TrackListHolder, r, positions), naming);
        job.ListedSize = ListedSizeOf(r);
        CopyJobs.push_back(std::move(job));
    }
}

void TUpdateJob::CopyPass() {
    TCopyPassRun run(*this);
    const std::vector<const TCopyJob*> toCopy = run.NameCopies();
    // One flush of the card's journal for the pass, not one for each file.
    std::vector<std::pair<std::string, std::string>> announced;
    for (const TCopyJob* job : toCopy)
        announced.emplace_back(job->Source, job->Dest);
    if (!Runs.Cancel)
        Card->AnnounceCopies(announced);
    // Whether a source can go onto the card (it reads and decodes its first frames) is
    // looked at while the track before it is copied.
    auto lookAt = [this, &run](const TCopyJob* job) {
        return run.Side.Run([this, source = job->Source] { return LeftOutText(source); });
    };
    TSideTask<std::string> next;
    if (!toCopy.empty())
        next = lookAt(toCopy.front());
    for (size_t i = 0; i < toCopy.size(); ++i) {
        if (Runs.Cancel)
            break;
        TSideTask<std::string> leftOut = std::move(next);
        if (i + 1 < toCopy.size())
            next = lookAt(toCopy[i + 1]);
        const TCopied copied = run.CopyOne(*toCopy[i], leftOut);
        if (copied == TCopied::PassFailed || copied == TCopied::Stopped)
            break;
    }
    const int total = static_cast<int>(CopyJobs.size());
    Runs.Post([this, failure = run.Failure, notCopied = run.NotCopied, total](TTrackManager&) {
        CopyFilesFailed = notCopied;
        CopyFilesTotal = total;
        if (failure.empty() && !Runs.Cancel)
            Runs.Progress1Pos = Runs.Progress1Max;
        if (!failure.empty()) {
            CopyPassFailed = true;
            if (FailureText.empty())
                FailureText = failure;
        }
        Runs.ShowProgress();
    });
}

void TUpdateJob::CopyPassFinish() {
    BV_ASSERT_GUI_THREAD();
    // Everything the worker found is applied before its end is.
    Runs.Flush();
    if (!CopyPassFailed && !Runs.Cancel) {
        if (CopyFilesFailed == 0)
            Owner.Log.AddLog(Owner.Messages.Text(MessageName::AllFilesCopied));
        else
            Owner.Log.AddLog(Owner.Messages.Fmt(
                MessageName::NotAllCopied, {IntToStr(CopyFilesFailed), IntToStr(CopyFilesTotal)}));
    }
    CopyDone = true;
    // Full when the pass did its work; where it stopped when it failed or was stopped.
    if (!CopyPassFailed && !Runs.Cancel)
        Runs.Progress1Pos = Runs.Progress1Max;
    Runs.ShowProgress();
    StartBuildWhenDone();
}
