// A read of the card as a job: "Read iTunesDB" and the detection's read, "Scan mobile" (the
// read and then the search for files), the card file scan and the dead-file check. One
// worker reads what the job asks (CardReadJob.cpp, the search in TrackManagerScan.cpp) and
// the GUI thread applies what it found; the commands that make the jobs are in
// TrackManagerCard.cpp and TrackManagerScan.cpp.
#pragma once

#include "DatabaseReader.h"
#include "PhoneCard.h"
#include "TrackManagerRuns.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TCardReadJob : TRunJob {
    TCardReadJob(TTrackManager::TRuns& runs, TTrackManager::TRunKind kind);
    ~TCardReadJob() override;

    // The busy guard's questions (TrackManagerRuns.h).
    bool WorkersRunning() const override;
    std::vector<std::string> StillRunning(int waitMs) const override;

    // Starts the worker; the job becomes the one that runs.
    static void Start(TTrackManager& m, std::shared_ptr<TCardReadJob> job);
    void Read();  // worker
    void Apply(); // GUI thread, once the worker has ended
    // The card and the commands are free again.
    void End();

    TTrackManager::TRuns& Runs;
    // The seams of tests, as they were when the job was made.
    const TTrackManager::TRunSeams Seams;
    // The job's worker, which reads the card.
    std::unique_ptr<TBvThread> ThreadReadCard;
    // The card read, on the phone drive when the job starts.
    std::unique_ptr<TPhoneCard> Card;
    // Read the database on the card (the read commands), search the card for files
    // (the scans), look for dead files among Check (the dead-file check).
    bool ReadDatabase = false;
    bool SearchFiles = false;
    TManagerMessages Texts;
    // The track list's files when the job starts: what the search passes over, and
    // what the dead-file check looks at.
    std::vector<std::string> Listed;
    std::vector<uint64_t> CheckSerials;
    // The card's lock, taken before a read's reset and held until the job has ended.
    TFolderLock CardLock;

    // ---- What the worker found ----------------------------------------------------------
    bool DatabaseFound = false;
    bool ReadFailed = false;
    std::string ReadError;
    bool CardThere = true;
    TScanResult Scan;
    // The database did not read whole: what the log and the box say of it.
    std::string DamageText;
    TBvMultiStringHolder Temp = MakeTempStringHolder();
    TPlaylistLists Uids;
    // Per playlist, per entry: the row of Temp the entry names, -1 for none.
    std::vector<std::vector<int>> PlaylistRows;
    // Per row of Temp, or per entry of CheckSerials: the file is gone.
    std::vector<bool> Dead;
    std::vector<TTrackRowSnapshot> Found;
    bool Stopped = false;

private:
    void RemoveWhatKilledRunsLeft();
    void ReadTheDatabase(TFileNameSet& listed);
    void LogWhatTheReadLeftOut(const std::string& db);
    // The files, `count` of them, by index.
    void FindDeadFiles(size_t count, const std::function<std::string_view(size_t)>& files);
    // The results applied by kind; viewLater set when the run ends on a later turn.
    void ApplyRead(bool& viewLater);
    void ApplyFileScan();
    void ApplyDeadCheck();
    // What was found is no longer needed once applied: a large card's takes much memory.
    void ReleaseResults();
};

// A job of that kind for the phone drive, with the card's lock taken; null (said) when
// another run uses the card (TrackManagerCard.cpp).
std::shared_ptr<TCardReadJob> LockedCardJob(TTrackManager& m, TTrackManager::TRunKind kind);

// The card file search (TrackManagerScan.cpp), on the card-read worker: the card's
// "\iTunes\" and "\mobile\" folders with their subfolders, then the root, each music file
// that `listed` does not hold made a row of job.Found. A file that cannot be read is logged
// and passed over.
void SearchCardFiles(TTrackManager& owner, TCardReadJob& job, TFileNameSet& listed,
                     const std::atomic<uint8_t>& cancel,
                     const std::function<void(const std::string&)>& log);

// What a read found wrong with a database that did not read whole, for the log and a box:
// the file, why, and how far it read (empty for a whole one); and how many tracks it gave
// of those its track list names (TrackManagerCard.cpp).
std::string DatabaseDamageText(const TManagerMessages& msg, const std::string& path,
                               const TScanResult& scan);
std::string DatabaseTracksReadText(const TManagerMessages& msg, const TScanResult& scan,
                                   int tracksRead);

// The values of one column of a table.
std::vector<std::string> ColumnOf(const TBvMultiStringHolder& table, TTrackColumn name);
