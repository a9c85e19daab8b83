// A file add cut into pieces, as a run: where it begins (StartAdding), its pieces on a
// timer's ticks, the folder search of "Add directory..." on a worker, and where it ends
// (FinishAdding). An add that takes one piece is no run at all.
#include "AddJob.h"

#include "AudioKind.h"
#include "FileRowReader.h"
#include "Files.h"
#include "RtFileUtils.h"
#include "ScopeExit.h"
#include "TrackTableRows.h"

#include <chrono>
#include <optional>

void TTrackManager::AddFilesToTrackList(const std::vector<std::string>& paths, bool skipListed) {
    auto job = std::make_shared<TAddJob>();
    job->SkipListed = skipListed;
    job->Playlist = SelectedPlaylist();
    TakeFiles(*job, paths);
    StartAdding(std::move(job));
}

void TTrackManager::AddFilesToMediaDBInPieces(const std::vector<std::string>& paths) {
    auto job = std::make_shared<TAddJob>();
    job->Library = true;
    TakeFiles(*job, paths);
    StartAdding(std::move(job));
}

void TTrackManager::TakeFiles(TAddJob& job, const std::vector<std::string>& paths) {
    job.Paths = paths;
    if (job.SkipListed)
        job.Listed = TFileNameSet(TrackColumn(Model.TrackListHolder, TTrackColumn::FileName));
}

void TTrackManager::StartAdding(std::shared_ptr<TAddJob> job) {
    // A search that ends within half a piece goes on at once, as a search on this thread
    // would; a longer one ends on a later turn, as part of the add's run.
    if (job->Search) {
        if (job->Search->Searched.wait_for(std::chrono::milliseconds(PieceMs() / 2)) !=
            std::future_status::ready) {
            BeginAddRun(std::move(job));
            return;
        }
        TakeSearchResult(*job);
    }
    job->Started = true;
    if (!AddSomeFiles(*job, PieceMs())) {
        FinishAdding(std::move(job), false);
        return;
    }
    // The rest goes on the next turns, as a run: held commands wait for its end, and Stop
    // ends it after its current file.
    BeginAddRun(job);
    AddInPieces(job);
}

void TTrackManager::BeginAddRun(std::shared_ptr<TAddJob> job) {
    Model.CancelRequested = 0;
    job->IsRun = true;
    RunsOf(*this).BeginRun(std::move(job));
}

void TTrackManager::EndAddRun() {
    RunsOf(*this).EndRun();
}

void TTrackManager::AddInPieces(const std::shared_ptr<TAddJob>& job) {
    // A timer's tick runs one piece per turn of the event loop; calls posted from a posted
    // call may all run in the same turn.
    job->Timer.SetInterval(1);
    job->Timer.SetOnTimer([this, weak = std::weak_ptr<TAddJob>(job)] {
        if (auto held = weak.lock())
            AddingPiece(held);
    });
    job->Timer.SetEnabled(true);
}

bool TTrackManager::AddSomeFiles(TAddJob& job, int pieceMs) {
    // The files are read on the add's worker; a piece adds the rows read so far and waits
    // for more until its time is up.
    if (!job.Reader) {
        std::optional<TFileNameSet> listed;
        if (job.SkipListed)
            listed = std::move(job.Listed);
        job.Reader = TFileRowReader::Start(job.Paths,
                                           job.Library ? TFileRowReader::TFor::MediaDB
                                                       : TFileRowReader::TFor::TrackList,
                                           std::move(listed));
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pieceMs);
    const int before = job.Added + static_cast<int>(job.Failed.size());
    const auto latest = until + std::chrono::seconds(2);
    for (;;) {
        std::vector<TFileRowReader::TRead> rows;
        const bool waitMore = job.WantOne && job.Added + int(job.Failed.size()) == before;
        const bool all = job.Reader->Take(rows, waitMore ? latest : until);
        for (TFileRowReader::TRead& read : rows)
            AddReadRow(job, read);
        if (all)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= latest ||
            (now >= until && !(job.WantOne && job.Added + int(job.Failed.size()) == before)))
            return true;
    }
}

void TTrackManager::AddReadRow(TAddJob& job, TFileRowReader::TRead& read) {
    int row = -1;
    if (read.Read) {
        if (job.Library) {
            read.Row.UID = IntToStr(TableRowCount(Model.MediaDB));
            row = AppendTableRow(Model.MediaDB, read.Row);
        } else {
            read.Row.UID = IntToStr(Model.TrackCount());
            row = Model.AppendTrack(read.Row);
        }
    } else {
        Log.AddLog(Messages.Fmt(MessageName::CouldNotAdd, {read.Path, read.Error}));
    }
    if (row < 0) {
        job.Failed.push_back(read.Path);
        return;
    }
    ++job.Added;
    if (!job.Library && job.Playlist >= 1 && job.Playlist < MaxPlaylists)
        Model.PlaylistTracks[static_cast<size_t>(job.Playlist)].Add(IntToStr(row));
}

void TTrackManager::AddingPiece(const std::shared_ptr<TAddJob>& job) {
    if (job->Finished)
        return;
    // Stop keeps what was added and adds no more. The last piece leaves the refresh of the
    // view to the next turns: the two together would hold the loop for twice as long.
    if ((Model.CancelRequested == 0 || !job->Started) && !job->AllTried) {
        job->WantOne = Model.CancelRequested != 0 && !job->Started;
        job->Started = true;
        job->AllTried = !AddSomeFiles(*job, PieceMs());
        return;
    }
    job->Timer.SetEnabled(false);
    job->Finished = true;
    // Stop leaves the rest unread; the file being read ends on the worker by itself.
    if (job->Reader)
        job->Reader->Stop();
    // The timer goes on the next pump, not inside its own tick.
    Queue([job] {});
    FinishAdding(job, true);
}

void TTrackManager::FinishAdding(std::shared_ptr<TAddJob> job, bool viewInPieces) {
    const bool run = job->IsRun;
    if (job->Library) {
        // The run ends once the list shows the rows, however that ends.
        auto shown = [this, job, run, viewInPieces] {
            TScopeExit ended([this, run, viewInPieces] {
                // A Stop of the last piece, or during the list's fill, is not left for the
                // next run.
                if (viewInPieces)
                    Model.CancelRequested = 0;
                if (run)
                    EndAddRun();
            });
            // What a long add gathered is kept at once, not only when the program closes; the
            // files are written on the library's own worker.
            if (job->Added > 0) {
                try {
                    SaveMediaDBInBackground();
                } catch (const Exception& e) {
                    ui_.ShowWarning(e.Message());
                }
            }
            ShowAddFailures(job->Failed);
        };
        RefreshMediaDBListInPieces(std::move(shown));
        return;
    }
    bool filling = false;
    // The run ends however the finish ends: with the view's fill, or here if it never began.
    TScopeExit ended([this, run, &filling] {
        if (run && !filling)
            EndAddRun();
    });
    Model.UpdateAllMusic();
    if (!viewInPieces) {
        RefreshTrackView();
        ShowAddFailures(job->Failed);
        return;
    }
    filling = true;
    RefreshTrackViewInPieces([this, job] {
        TScopeExit runEnded([this] {
            // A Stop during the fill stops nothing, and is not left for the next run.
            Model.CancelRequested = 0;
            EndAddRun();
        });
        ShowAddFailures(job->Failed);
    });
}

void TTrackManager::ShowAddFailures(const std::vector<std::string>& failed) {
    if (failed.empty())
        return;
    std::string list;
    for (const std::string& f : failed)
        list += "\r\n" + f;
    ui_.ShowWarning(Messages.Text(MessageName::FilesNotAdded) + list);
}

// ---- Add directory ---------------------------------------------------------------------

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
    // A large folder takes long to search: it is searched on a worker while the window
    // answers. The files go to the playlist chosen now, or to the library, which takes
    // every file it is given.
    static uint64_t searches = 0;
    auto job = std::make_shared<TAddJob>();
    job->SkipListed = !library;
    job->Library = library;
    job->Playlist = playlist;
    auto search = std::make_shared<TFolderSearch>();
    search->Serial = ++searches;
    search->Worker = std::thread(
        [raw = search.get(), serial = search->Serial, folder, alive = RunsOf(*this).Alive] {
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
                    (*alive)->FolderSearchEnded(serial);
            });
        });
    job->Search = std::move(search);
    StartAdding(std::move(job));
}

void TTrackManager::TakeSearchResult(TAddJob& job) {
    std::shared_ptr<TFolderSearch> search = std::move(job.Search);
    search->Worker.join();
    if (!search->Error.empty())
        ui_.ShowWarning(search->Error);
    TakeFiles(job, search->Found);
}

void TTrackManager::FolderSearchEnded(uint64_t serial) {
    BV_ASSERT_GUI_THREAD();
    // The end of a search that went on at once, or of one a closing window waited for, finds
    // nothing to do.
    TAddJob* running = Runs ? Runs->JobAs<TAddJob>() : nullptr;
    if (!running || !running->Search || running->Search->Serial != serial)
        return;
    std::shared_ptr<TAddJob> job = std::static_pointer_cast<TAddJob>(Runs->Job);
    bool goneOn = false;
    // The run ends here unless the add goes on with it.
    TScopeExit ended([this, &goneOn] {
        if (!goneOn)
            EndAddRun();
    });
    TakeSearchResult(*job);
    goneOn = true;
    // An add that goes on from a finished search takes its first piece on a tick, as every
    // later one: the search's end came on a turn of its own.
    if (!job->Paths.empty()) {
        AddInPieces(job);
        return;
    }
    job->Started = true;
    FinishAdding(std::move(job), false);
}
