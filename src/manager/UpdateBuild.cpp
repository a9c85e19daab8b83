// The build, once both passes are done: the database lists only what lies on the card. It
// is made on its worker from a snapshot taken on the GUI thread, checked whole before the
// card's file is touched, then written in place of the old one. Then the run ends.
#include "UpdateJob.h"

#include "RtFileUtils.h"

#include <malloc.h>

void TUpdateJob::StartBuildWhenDone() {
    TTrackManager& m = Owner;
    if (!CopyDone || !ConvertDone || !Running)
        return;
    if (Runs.Cancel) {
        m.Log.AddLog(m.Messages.Text(MessageName::UpdateStopped));
        FinishRun();
        return;
    }
    if (CopyPassFailed || ConvertPassFailed) {
        m.Log.AddLog(m.Messages.Text(MessageName::UpdateFailed));
        FinishFailedRun();
        return;
    }
    BuildSnapshot = SnapshotOfTheCard();
    if (ThreadBuildDB->Execute(this) == 0) {
        m.Log.AddLog(m.Messages.Text(MessageName::UpdateFailed));
        FinishFailedRun();
    }
}

// The database lists only what lies on the card: a track that could not be put there is
// left out, with the playlists renumbered. The database goes to the drive the run started
// on, and names the tracks on it, whatever drive is chosen meanwhile.
TDatabaseSnapshot TUpdateJob::SnapshotOfTheCard() {
    TTrackManager& m = Owner;
    TDatabaseSnapshot snapshot = m.Model.Snapshot(m.ListBoxPlayLists.Items);
    snapshot.PhoneDrive = Card->Drive();
    auto onRunDrive = [this](const std::string& path) { return Card->Holds(path); };
    TPackedTrackRows& rows = snapshot.PackedTracks;
    std::vector<int> newIndex(rows.size(), -1);
    // The rows kept are counted here and closed up in place at the end.
    size_t kept = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const TTrackRowView row = rows[r];
        const std::string fileName(row.FileName);
        // Listed only when it is there: a card file that went away (deleted by hand,
        // never copied) would send the phone to nothing.
        if (onRunDrive(fileName) && !Card->FileThere(fileName)) {
            m.Log.AddLog(m.Messages.Fmt(MessageName::GoneFromCard, {fileName}));
            ++MissingTracks;
            continue;
        }
        if (onRunDrive(fileName)) {
            bool fits = true;
            try {
                fits = TrackSizeFits(row.Size);
            } catch (const EConvertError&) {
                // Not a number at all: the build reports it.
            }
            if (!fits) {
                m.Log.AddLog(m.Messages.Fmt(MessageName::TooLargeForDb, {fileName, row.Size}));
                ++MissingTracks;
                continue;
            }
            newIndex[r] = static_cast<int>(kept++);
        } else {
            m.Log.AddLog(m.Messages.Fmt(MessageName::LeftOutOfDb, {fileName}));
            ++MissingTracks;
        }
    }
    // Every entry written names a track of the database: a placeholder or an entry
    // past the rows would send the phone to a track that is not there.
    // The entries are closed up in place: a copy of a hundred thousand would be held beside them.
    for (auto& entries : snapshot.PlaylistEntries) {
        size_t written = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            int32_t v = 0;
            if (!TryStrToInt(entries[i], v) || v < 0 ||
                v >= static_cast<int32_t>(newIndex.size()) || newIndex[static_cast<size_t>(v)] < 0)
                continue;
            std::string& to = entries[written++];
            to = IntToStr(newIndex[static_cast<size_t>(v)]);
        }
        entries.resize(written);
    }
    if (kept != rows.size()) {
        // A row only ever moves towards the start, onto one already moved or left out.
        for (size_t r = 0; r < rows.size(); ++r) {
            const int to = newIndex[r];
            if (to >= 0 && static_cast<size_t>(to) != r)
                rows.Rows[static_cast<size_t>(to)] = rows.Rows[r];
        }
        rows.Rows.resize(kept);
    }
    return snapshot;
}

void TUpdateJob::BuildPass() {
    auto& cancel = Runs.Cancel;
    if (cancel)
        return;
    const TManagerMessages& msg = Texts;
    Runs.PostProgress(TProgressBarId::Copy, 0, 100);
    Runs.PostProgress(TProgressBarId::Encode, 0, 100);
    std::string failure;
    TDatabaseWritten done;
    try {
        // The build worker of the run: the database of the snapshot in place of the card's,
        // a damaged one the user chose to replace kept aside first.
        const bool written = Card->WriteDatabase(
            BuildSnapshot, cancel,
            [&](TPhoneCard::TDbStep step) {
                Runs.PostLog(msg.Text(
                    step == TPhoneCard::TDbStep::CreatingFolders ? MessageName::CreatingDirectories
                    : step == TPhoneCard::TDbStep::Building      ? MessageName::BuildingiTunesDB
                                                                 : MessageName::SavingiTunesDB));
            },
            KeepDamagedAside, &done);
        if (!written)
            return;
        if (!done.KeptAsideAs.empty())
            Runs.PostLog(msg.Fmt(MessageName::DbKeptAside, {done.KeptAsideAs}));
        Runs.PostLog(msg.Text(MessageName::MobileUpdated));
    } catch (const ECardGone&) {
        failure = msg.Fmt(MessageName::CardAbsent, {Card->DriveText()});
    } catch (const ELinkRefused& e) {
        failure = msg.Fmt(MessageName::LinkRefused, {e.Link});
    } catch (const Exception& e) {
        failure = e.Message();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    Runs.Post([this, failure, done](TTrackManager& m) {
        if (failure.empty()) {
            BuildWritten = true;
            Written = done;
            StopTag = 0;
        } else {
            BuildFailed = true;
            const std::string text = m.Messages.Fmt(MessageName::BuildFailed, {failure});
            m.Log.AddLog(text);
            if (FailureText.empty())
                FailureText = text;
        }
    });
}

void TUpdateJob::BuildFinish() {
    BV_ASSERT_GUI_THREAD();
    // Everything the worker found is applied before its end is.
    Runs.Flush();
    // The phone now lists what the track list holds.
    if (BuildWritten) {
        Owner.Model.ListReadFromDrive = Card->Drive();
        Owner.Model.CardDatabasePrint = Written.Print;
    }
    const bool stopped = Runs.Cancel && !BuildFailed;
    if (!BuildWritten)
        Owner.Log.AddLog(
            Owner.Messages.Text(stopped ? MessageName::UpdateStopped : MessageName::UpdateFailed));
    if (!BuildWritten && !stopped) {
        FinishFailedRun();
        return;
    }
    // "Mobile updated!" alone would hide the tracks the phone does not get.
    const int missing = MissingTracks + SkippedForSpace;
    const bool warn = BuildWritten && missing > 0;
    const std::string text = Owner.Messages.FmtCount(MessageName::TracksMissing,
                                                      MessageName::TracksMissingOne, missing,
                                                      {IntToStr(missing)});
    if (warn)
        Owner.Log.AddLog(text);
    // Once the run has ended, another job may take this one's place while the box is open.
    TManagerUi& ui = Owner.Ui();
    FinishRun();
    if (warn) {
        ui.ShowLog();
        ui.ShowWarning(text);
    }
}

void TUpdateJob::FinishFailedRun() {
    const std::string failed = Owner.Messages.Text(MessageName::UpdateFailed);
    const std::string text = FailureText.empty() ? failed : FailureText + "\r" + failed;
    // Once the run has ended, another job may take this one's place while the box is open.
    TManagerUi& ui = Owner.Ui();
    FinishRun();
    ui.ShowLog();
    ui.ShowWarning(text);
}

void TUpdateJob::FinishRun() {
    // The overall bar is full only when the run did all it had to; a failed or stopped
    // run leaves it where the work stopped.
    if (BuildWritten)
        Runs.ProgressAllPos = Runs.ProgressAllMax;
    Runs.ShowProgress(true);
    Owner.Ui().Beep();
    StopTag = 0;
    Running = false;
    // What the run put on the card and no database lists goes before the card is let go.
    EndPlacing();
    // Neither the names nor the snapshot is read again: they go before the view is made anew.
    if (Card)
        Card->ForgetNames();
    BuildSnapshot = {};
    malloc_trim(0);
    CardLock.Unlock();
    Owner.Ui().SetDriveSelectorEnabled(true);
    Owner.RefreshTrackView();
    Runs.EndRun();
}
