// A file add cut into pieces, as a job: the commands that make it, where it begins
// (Start), its pieces on a timer's ticks, the folder search of "Add directory..." on a
// worker, and where it ends (Finish). An add that takes one piece is no run at all.
#include "AddJob.h"

#include "AudioKind.h"
#include "Files.h"
#include "RtFileUtils.h"
#include "ScopeExit.h"
#include "TrackModel.h"

#include <chrono>
#include <optional>

// ---- The commands that make an add (GUI thread) ----------------------------------------

void TTrackManager::AddFilesToTrackList(const std::vector<std::string>& paths, bool skipListed) {
    auto job = std::make_shared<TAddJob>(RunsOf(*this), false, SelectedPlaylist(), skipListed);
    job->TakeFiles(paths);
    job->Start();
}

void TTrackManager::AddFilesToMediaDBInPieces(const std::vector<std::string>& paths) {
    auto job = std::make_shared<TAddJob>(RunsOf(*this), true, -1, false);
    job->TakeFiles(paths);
    job->Start();
}

void TTrackManager::btnAddDIRClick() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    std::string folder;
    if (!ui_.SelectFolder(folder))
        return;
    AddFolderInPieces(folder, SelectedPlaylist(), false);
}

void TTrackManager::AddFolderInPieces(const std::string& folder, int playlist, bool library) {
    // The files go to the playlist chosen now, or to the library, which takes every file it
    // is given.
    auto job = std::make_shared<TAddJob>(RunsOf(*this), library, playlist, !library);
    job->SearchFolder(folder);
    job->Start();
}

void TTrackManager::ShowAddFailures(const std::vector<std::string>& failed) {
    if (failed.empty())
        return;
    std::string list;
    for (const std::string& f : failed)
        list += "\r\n" + f;
    ui_.ShowWarning(Messages.Text(MessageName::FilesNotAdded) + list);
}

// ---- Start -----------------------------------------------------------------------------

TAddJob::TAddJob(TTrackManager::TRuns& runs, bool library, int playlist, bool skipListed)
    : TRunJob(TTrackManager::TRunKind::Add), Runs(runs), Owner(runs.Owner), Library(library),
      Playlist(playlist), SkipListed(skipListed) {}

void TAddJob::TakeFiles(const std::vector<std::string>& paths) {
    Paths = paths;
    if (SkipListed)
        Listed = TFileNameSet(TrackColumn(Owner.Model.TrackListHolder, TTrackColumn::FileName));
}

void TAddJob::SearchFolder(const std::string& folder) {
    // A large folder takes long to search: it is searched on a worker while the window
    // answers.
    static uint64_t searches = 0;
    auto search = std::make_shared<TFolderSearch>();
    search->Serial = ++searches;
    search->Worker =
        std::thread([raw = search.get(), serial = search->Serial, folder, alive = Runs.Alive] {
            try {
                TStringList found;
                FindMusicFilesRecursive(folder, found);
                raw->Found = found.Items();
            } catch (const Exception& e) {
                raw->Error = e.Message();
            } catch (const std::exception& e) {
                raw->Error = e.what();
            }
            raw->Done.set_value();
            Queue([alive, serial] {
                if (*alive)
                    SearchEnded(**alive, serial);
            });
        });
    Search = std::move(search);
}

void TAddJob::Start() {
    // A search that ends within half a piece goes on at once, as a search on this thread
    // would; a longer one ends on a later turn, as part of the add's run.
    if (Search) {
        if (Search->Searched.wait_for(std::chrono::milliseconds(Owner.PieceMs() / 2)) !=
            std::future_status::ready) {
            BeginRun();
            return;
        }
        TakeSearchResult();
    }
    Started = true;
    if (!AddSome(Owner.PieceMs())) {
        Finish(false);
        return;
    }
    // The rest goes on the next turns, as a run: held commands wait for its end, and Stop
    // ends it after its current file.
    BeginRun();
    PieceOnEachTick();
}

void TAddJob::SearchEnded(TTrackManager& m, uint64_t serial) {
    BV_ASSERT_GUI_THREAD();
    // The end of a search that went on at once, or of one a closing window waited for, finds
    // nothing to do.
    TAddJob* running = m.Runs ? m.Runs->JobAs<TAddJob>() : nullptr;
    if (!running || !running->Search || running->Search->Serial != serial)
        return;
    std::shared_ptr<TAddJob> job = running->shared_from_this();
    bool goneOn = false;
    // The run ends here unless the add goes on with it.
    TScopeExit ended([&job, &goneOn] {
        if (!goneOn)
            job->EndRun();
    });
    job->TakeSearchResult();
    goneOn = true;
    // An add that goes on from a finished search takes its first piece on a tick, as every
    // later one: the search's end came on a turn of its own.
    if (!job->Paths.empty()) {
        job->PieceOnEachTick();
        return;
    }
    job->Started = true;
    job->Finish(false);
}

void TAddJob::TakeSearchResult() {
    std::shared_ptr<TFolderSearch> search = std::move(Search);
    search->Worker.join();
    if (!search->Error.empty())
        Owner.Ui().ShowWarning(search->Error);
    TakeFiles(search->Found);
}

// ---- The pieces ------------------------------------------------------------------------

void TAddJob::BeginRun() {
    Owner.Model.CancelRequested = 0;
    IsRun = true;
    Runs.BeginRun(shared_from_this());
}

void TAddJob::EndRun() {
    Runs.EndRun();
}

void TAddJob::PieceOnEachTick() {
    // A timer's tick runs one piece per turn of the event loop; calls posted from a posted
    // call may all run in the same turn.
    Timer.SetInterval(1);
    Timer.SetOnTimer([weak = weak_from_this()] {
        if (auto held = weak.lock())
            held->Piece();
    });
    Timer.SetEnabled(true);
}

void TAddJob::Piece() {
    if (Finished)
        return;
    TTrackModel& model = Owner.Model;
    // Stop keeps what was added and adds no more. The last piece leaves the refresh of the
    // view to the next turns: the two together would hold the loop for twice as long.
    if ((model.CancelRequested == 0 || !Started) && !AllTried) {
        WantOne = model.CancelRequested != 0 && !Started;
        Started = true;
        AllTried = !AddSome(Owner.PieceMs());
        return;
    }
    Timer.SetEnabled(false);
    Finished = true;
    // Stop leaves the rest unread; the file being read ends on the worker by itself.
    if (Reader)
        Reader->Stop();
    // The timer goes on the next pump, not inside its own tick.
    Queue([held = shared_from_this()] {});
    Finish(true);
}

bool TAddJob::AddSome(int pieceMs) {
    // The files are read on the add's worker; a piece adds the rows read so far and waits
    // for more until its time is up.
    if (!Reader) {
        std::optional<TFileNameSet> listed;
        if (SkipListed)
            listed = std::move(Listed);
        Reader = TFileRowReader::Start(
            Paths, Library ? TFileRowReader::TFor::MediaDB : TFileRowReader::TFor::TrackList,
            std::move(listed));
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pieceMs);
    const int before = Added + static_cast<int>(Failed.size());
    const auto latest = until + std::chrono::seconds(2);
    for (;;) {
        std::vector<TFileRowReader::TRead> rows;
        const bool waitMore = WantOne && Added + int(Failed.size()) == before;
        const bool all = Reader->Take(rows, waitMore ? latest : until);
        for (TFileRowReader::TRead& read : rows)
            AddRow(read);
        if (all)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= latest || (now >= until && !(WantOne && Added + int(Failed.size()) == before)))
            return true;
    }
}

void TAddJob::AddRow(TFileRowReader::TRead& read) {
    TTrackModel& model = Owner.Model;
    int row = -1;
    if (read.Read) {
        if (Library) {
            read.Row.UID = IntToStr(TableRowCount(model.MediaDB));
            row = AppendTableRow(model.MediaDB, read.Row);
        } else {
            read.Row.UID = IntToStr(model.TrackCount());
            row = model.AppendTrack(read.Row);
        }
    } else {
        Owner.Log.AddLog(Owner.Messages.Fmt(MessageName::CouldNotAdd, {read.Path, read.Error}));
    }
    if (row < 0) {
        Failed.push_back(read.Path);
        return;
    }
    ++Added;
    if (!Library && Playlist >= 1 && Playlist < MaxPlaylists)
        model.PlaylistTracks[static_cast<size_t>(Playlist)].Add(IntToStr(row));
}

// ---- The finish ------------------------------------------------------------------------

void TAddJob::Finish(bool viewInPieces) {
    if (Library) {
        FinishLibrary(viewInPieces);
        return;
    }
    TTrackManager& m = Owner;
    const bool run = IsRun;
    bool filling = false;
    // The run ends however the finish ends: with the view's fill, or here if it never began.
    TScopeExit ended([this, run, &filling] {
        if (run && !filling)
            EndRun();
    });
    m.Model.UpdateAllMusic();
    if (!viewInPieces) {
        m.RefreshTrackView();
        m.ShowAddFailures(Failed);
        return;
    }
    filling = true;
    m.RefreshTrackViewInPieces([job = shared_from_this()] {
        TScopeExit runEnded([&job] {
            // A Stop during the fill stops nothing, and is not left for the next run.
            job->Owner.Model.CancelRequested = 0;
            job->EndRun();
        });
        job->Owner.ShowAddFailures(job->Failed);
    });
}

void TAddJob::FinishLibrary(bool viewInPieces) {
    // The run ends once the list shows the rows, however that ends.
    Owner.RefreshMediaDBListInPieces([job = shared_from_this(), run = IsRun, viewInPieces] {
        TTrackManager& m = job->Owner;
        TScopeExit ended([&job, run, viewInPieces] {
            // A Stop of the last piece, or during the list's fill, is not left for the next
            // run.
            if (viewInPieces)
                job->Owner.Model.CancelRequested = 0;
            if (run)
                job->EndRun();
        });
        // What a long add gathered is kept at once, not only when the program closes; the
        // files are written on the library's own worker.
        if (job->Added > 0) {
            try {
                m.SaveMediaDBInBackground();
            } catch (const Exception& e) {
                m.Ui().ShowWarning(e.Message());
            }
        }
        m.ShowAddFailures(job->Failed);
    });
}
