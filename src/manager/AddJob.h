// A file add as a job: the files left to add and what the add gathered, taken a piece per
// turn of the event loop so the window paints and answers between the pieces; "Add
// directory..." searches its folder on a worker first (AddJob.cpp). The commands that make
// the job are in TrackManagerTracks.cpp and TrackManagerLibrary.cpp.
#pragma once

#include "FileRowReader.h"
#include "TrackManagerRuns.h"

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The search and what it found. The worker writes Found and Error before it sets Searched;
// the GUI thread reads them after.
struct TFolderSearch {
    std::thread Worker;
    // Which search a worker's end belongs to.
    uint64_t Serial = 0;
    std::promise<void> Done;
    std::future<void> Searched = Done.get_future();
    std::vector<std::string> Found;
    std::string Error;
    // A window that goes while the worker searches waits for it.
    ~TFolderSearch() {
        if (Worker.joinable())
            Worker.join();
    }
};

class TAddJob : public TRunJob, public std::enable_shared_from_this<TAddJob> {
public:
    // Into the track list (its chosen playlist, passing over the listed files when
    // skipListed), or into the media library.
    TAddJob(TTrackManager::TRuns& runs, bool library, int playlist, bool skipListed);

    // ---- Start (GUI thread) ------------------------------------------------------------
    // The files the add takes, and the listed ones it passes over.
    void TakeFiles(const std::vector<std::string>& paths);
    // Searches the folder on a worker; the add goes on from what it found.
    void SearchFolder(const std::string& folder);
    // Where every add begins: a first piece at once and, when files are left or its folder
    // search goes on, the rest as a run on the next turns. An add that takes one piece is no
    // run at all.
    void Start();
    // The end of the folder search of serial, on the GUI thread: the add that waited for it
    // goes on (nothing when no add waits for that search).
    static void SearchEnded(TTrackManager& m, uint64_t serial);

    TTrackManager::TRuns& Runs;
    TTrackManager& Owner;

private:
    // ---- Steps (GUI thread) ------------------------------------------------------------
    void BeginRun();
    void EndRun();
    // The next pieces, one on each tick of the job's timer.
    void PieceOnEachTick();
    void Piece();
    // One piece of an add: false once every file was tried.
    bool AddSome(int pieceMs);
    // Adds one row the add's worker read (or names the file that failed).
    void AddRow(TFileRowReader::TRead& read);
    void TakeSearchResult();
    // ---- Finish (GUI thread) -----------------------------------------------------------
    // Where every add ends: the master list, the view (in pieces after a run of pieces) and
    // the files that failed; an add that ran as a run ends it here.
    void Finish(bool viewInPieces);
    void FinishLibrary(bool viewInPieces);

    // ---- What the add is and what it gathered -----------------------------------------
    const bool Library; // into the media library instead of the track list
    const int Playlist; // the user playlist the files go to as well (track list only)
    const bool SkipListed;
    std::vector<std::string> Paths;
    // The listed names under the file-name rule; a lookup per file keeps a folder of
    // thousands of files from growing quadratically.
    TFileNameSet Listed;
    std::vector<std::string> Failed;
    int Added = 0;
    // The worker that reads the files' rows, from the first piece on.
    std::shared_ptr<TFileRowReader> Reader;
    // The piece a Stop let in waits for a row (a while at most), so the add it ends keeps
    // what its first piece would have added.
    bool WantOne = false;
    // Every file was tried; the view's refresh is left to a turn of its own.
    bool AllTried = false;
    // A piece has run: a Stop that came before the first lets that one in, as Stop ends an
    // add after its current piece.
    bool Started = false;
    // The add runs as a run (held commands wait for its end, Stop ends it), and it is over.
    bool IsRun = false;
    bool Finished = false;
    TMainThreadTimer Timer;
    // The folder search the add goes on from, until it has ended.
    std::shared_ptr<TFolderSearch> Search;
};
