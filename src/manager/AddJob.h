// A file add as a job: the files left to add and what the add gathered, taken a piece per
// turn of the event loop so the window paints and answers between the pieces; "Add
// directory..." searches its folder on a worker first (AddJob.cpp).
#pragma once

#include "TrackManagerRuns.h"

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The search and what it found. The worker writes Found and Error before it sets Searched;
// the GUI thread reads them after.
struct TTrackManager::TFolderSearch {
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

struct TTrackManager::TAddJob : TRunJob {
    TAddJob() : TRunJob(TRunKind::Add) {}
    std::vector<std::string> Paths;
    bool SkipListed = false;
    int Playlist = -1;
    // The listed names under the file-name rule; a lookup per file keeps a folder of
    // thousands of files from growing quadratically.
    TFileNameSet Listed;
    std::vector<std::string> Failed;
    // Into the media library instead of the track list.
    bool Library = false;
    int Added = 0;
    // With a piece length, the worker that reads the files' rows.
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
