// A file add as a job: the files left to add and what the add gathered, taken a piece per
// turn of the event loop so the window paints and answers between the pieces; "Add
// directory..." searches its folder on a worker first, and the add's reader reads the files'
// rows on a worker of its own (AddJob.cpp). The commands that make the job are in AddJob.cpp
// and TrackManagerLibrary.cpp.
#pragma once

#include "TrackManagerRuns.h"
#include "TrackModel.h"
#include "iTunesDB.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The add's reader: reads the rows of music files (their tags, length and size) on a worker of
// its own, in the order given, while the GUI thread takes the rows as they are ready. A large
// file, or one that holds no audio and is searched through for its first frame, then delays
// only its own row: the window never waits for a file's bytes. A file's row itself is made by
// the row builders (TTrackManager::BuildMp3Row and BuildM4aRow, AddJob.cpp).
class TFileRowReader {
public:
    // Rows for the track list skip other extensions, folders and (with a set of listed
    // names) files already listed or met before; rows for the library skip other
    // extensions only, and an M4A file gets no bitrate there.
    enum class TFor { TrackList, MediaDB };

    struct TRead {
        std::string Path;
        bool Read = false; // false: the file could not be read, for the reason in Error
        TTrackRowSnapshot Row;
        std::string Error;
    };

    // Starts the worker. It holds only the reader, never the caller, so it may end after
    // the caller has gone.
    static std::shared_ptr<TFileRowReader> Start(std::vector<std::string> paths, TFor kind,
                                                 std::optional<TFileNameSet> listed);
    TFileRowReader(const TFileRowReader&) = delete;
    TFileRowReader& operator=(const TFileRowReader&) = delete;

    // Moves the rows read since the last call to the end of out, waiting until `until`
    // for one when none is ready. True once every file was read and taken.
    bool Take(std::vector<TRead>& out, std::chrono::steady_clock::time_point until);
    // No file is read after the current one; the worker then ends by itself.
    void Stop();

    // The rows of one file as the reader makes them; false for a file it skips.
    static bool ReadOne(const std::string& path, TFor kind, TFileNameSet* listed, TRead& read);

private:
    TFileRowReader() = default;
    void Run(std::vector<std::string> paths, TFor kind, std::optional<TFileNameSet> listed);

    std::mutex lock_;
    std::condition_variable ready_;
    std::vector<TRead> rows_;
    bool done_ = false;
    std::atomic<bool> stop_{false};
};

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
