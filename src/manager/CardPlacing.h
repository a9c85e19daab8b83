// Which files a run is putting on the card, kept on the card itself, so that the copies of
// a run that failed, was stopped or was killed never stay there unlisted; and what the
// card's database lists, which those copies are measured against.
//
// Before a finished copy takes its name on the card, one line naming it (with the size
// and the modification time it has there) is added to a small journal file beside the
// database. Once the database listing the run's files is written the journal is cleared.
// Whatever run ends next, in this process or another, removes each file the journal names
// that no database lists, but only while it still is the file the journal describes: a
// file the program did not put there is never removed. The caller holds the card's lock.
#pragma once

#include "iTunesDB.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The journal's name, in the database folder of the card.
inline constexpr std::string_view PlacingJournalName = ".bvplacing";

// One file a run put (or was about to put) on the card.
struct TPlacedFile {
    std::string Path; // below the card's root, Windows form, no drive ("\mobile\audio\a.mp3")
    int64_t Size = 0;
    int64_t ModifiedSeconds = 0;
};

class TPlacingJournal {
public:
    explicit TPlacingJournal(char drive) : drive_(drive) {}
    // Adds the file to the journal on the card, flushed, before it takes its name there.
    // Raises EInOutError when the journal cannot be written: the file is then not placed.
    void Add(const std::string& windowsPath, int64_t size, const struct timespec& modified);
    // The files this run added.
    std::vector<TPlacedFile> Added() const;

private:
    char drive_;
    mutable std::mutex lock_;
    std::vector<TPlacedFile> added_;
};

// The journal's lines on the card of that drive; empty when there is none.
std::vector<TPlacedFile> ReadPlacingJournal(char drive);
// Removes the journal; true when none is left.
bool ClearPlacingJournal(char drive);

// What the card's database lists: each track's card file (upper case, with its drive) and
// its row as the database describes it. Nullopt when the database is there but cannot be
// read whole; an empty listing when the card has none.
using TCardListing = std::map<std::string, TTrackRowSnapshot>;
std::optional<TCardListing> ReadCardListing(char drive);

// Removes the files of `placed` that the listing does not hold and that still are as the
// journal describes them. Returns the card paths (with the drive) no database lists,
// removed or gone; `removed` counts the files removed. `complete` is false when a file
// could not be looked at or removed (the card gone, say).
std::vector<std::string> RemoveUnlistedPlacedFiles(char drive,
                                                   const std::vector<TPlacedFile>& placed,
                                                   const std::set<std::string>& listedUpper,
                                                   int& removed, bool& complete);

// What a run that ended without its database (killed, say) left: the files its journal
// names that the card's database does not list are removed and the journal cleared.
// Nothing is removed when the card's database cannot be read. Returns how many were removed.
int RemoveFilesOfUnfinishedRuns(char drive);

// The same at the program's start, with the partial copies and database temporaries a
// killed run left in the upload folder (uploadPath, "\mobile\audio\") and the database
// folder, for every removable drive that holds either folder, each under the card's lock (a
// card another run holds is left to that run).
int RemoveFilesOfUnfinishedRunsOnCards(const std::string& uploadPath);
