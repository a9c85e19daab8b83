// The card's journal of the files a run is putting there, part of the card's door
// (PhoneCard.h): the copies of a run that failed, was stopped or was killed never stay on
// the card unlisted.
//
// Before a finished copy takes its name on the card, one line naming it (with the size and
// the modification time it has there) is added to a small journal file beside the database
// and flushed. Once the database listing the run's files is written the journal is cleared.
// Whatever run ends next, in this process or another, removes each file the journal names
// that no database lists, but only while it still is the file the journal describes: a file
// the program did not put there is never removed. The caller holds the card's lock.
#pragma once

#include "SafeFiles.h"
#include "iTunesDB.h"

#include <cstdint>
#include <ctime>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The journal's name, in the database folder of the card.
inline constexpr std::string_view PlacingJournalName = ".bvplacing";

// One file a run put (or was about to put) on the card.
struct TPlacedFile {
    std::string Path; // below the card's root, Windows form, no drive ("\mobile\audio\a.mp3")
    int64_t Size = 0;
    int64_t ModifiedSeconds = 0;
};

// What the card's database lists: each track's card file (upper case, with its drive) and
// its row as the database describes it.
using TCardListing = std::map<std::string, TTrackRowSnapshot>;

class TPlacingJournal {
public:
    explicit TPlacingJournal(char drive) : drive_(drive) {}
    // Adds the file to the journal on the card, flushed, before it takes its name there.
    // Raises EInOutError when the journal cannot be written: the file is then not placed.
    // A file announced with the same size and time is in the journal already: its Add waits
    // for the announcement's flush, and raises when that failed.
    void Add(const std::string& windowsPath, int64_t size, const struct timespec& modified);
    // Adds the files about to be placed (paths in Windows form) to the journal on the card,
    // all of them in one flush, so that each one placed as announced needs no flush of its
    // own. The flush goes on beside the first copies. Raises EInOutError when the lines
    // cannot be written.
    void Announce(const std::vector<TPlacedFile>& files);
    // The files this run added or announced.
    std::vector<TPlacedFile> Added() const;

private:
    TFileHandle Append(const std::vector<TPlacedFile>& files) const;
    void Flush(TFileHandle& out) const;

    char drive_;
    mutable std::mutex lock_;
    std::vector<TPlacedFile> added_;
    // Each announced file's path (upper case), size and time, as its line has them, and the
    // announcement's flush to the card, which raises when it failed.
    std::set<std::string> announced_;
    std::shared_future<void> announcedFlush_;
};

// The journal's lines on the card of that drive; empty when there is none.
std::vector<TPlacedFile> ReadPlacingJournal(char drive);
// Removes the journal; true when none is left.
bool ClearPlacingJournal(char drive);

// Removes the files of `placed` that `listedUpper` (card paths, upper case) does not hold
// and that still are as the journal describes them. Returns the card paths (with the
// drive) no database lists, removed or gone; `removed` counts the files removed.
// `complete` is false when a file could not be looked at or removed (the card gone, say).
std::vector<std::string> RemoveUnlistedPlacedFiles(char drive,
                                                   const std::vector<TPlacedFile>& placed,
                                                   const std::set<std::string>& listedUpper,
                                                   int& removed, bool& complete);

// At the program's start: for every removable drive that holds the upload folder
// (uploadPath, "\mobile\audio\") or the database folder, under the card's lock (a card
// another run holds is left to that run), what a killed run left there goes: its partial
// copies, its database temporaries, and its copies that no database lists. How many.
int RemoveFilesOfUnfinishedRunsOnCards(const std::string& uploadPath);
