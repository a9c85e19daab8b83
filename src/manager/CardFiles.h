// Putting a file on the phone's card, part of the card's door (PhoneCard.h: PutFile): the
// block copy that writes it, and the card's journal that names it before it takes its name
// there, so that no file a run places stays on the card unlisted.
//
// The copy: block by block, with progress, cancel and the source's modification time. The
// source is only read. The copy is written under a temporary name beside the destination and
// renamed over it when complete, so a destination that is already there keeps its bytes
// until then; a copy that is stopped or fails removes only its temporary file.
//
// The journal: before a finished copy takes its name on the card, one line naming it (with
// the size and the modification time it has there) is added to a small journal file beside
// the database and flushed. Once the database listing the run's files is written the journal
// is cleared. Whatever run ends next, in this process or another, removes each file the
// journal names that no database lists, but only while it still is the file the journal
// describes: a file the program did not put there is never removed. The caller holds the
// card's lock.
#pragma once

#include "ManagerLog.h"
#include "SafeFiles.h"
#include "SideWorker.h"
#include "SysUtils.h"
#include "iTunesDB.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// ---- The block copy ---------------------------------------------------------------------

struct TFileCopyOptions {
    // Percent done after every block, 0 to 100.
    std::function<void(int percent)> Progress;
    // Sees every block of the source as it is copied, in order, read from the file the copy
    // opened (a look at the bytes: the walk over an MP3's frames). The copy completes only
    // once Block has seen every byte it copied; a source written to meanwhile fails it.
    std::function<void(const uint8_t* data, size_t size)> Block;
    // Where set, Block is fed there, beside the copy, and costs the copy no time of its own;
    // otherwise on the copying thread, block by block.
    TSideWorker* Beside = nullptr;
    // The run's stop flag, checked after every block; when non-zero the copy stops there.
    const std::atomic<uint8_t>* Cancel = nullptr;
    // The destination's folder is opened from its drive's root without following a
    // link (a card's folders): a link on the way raises ELinkRefused, and a link at
    // the destination is replaced, never written through.
    bool StayOnDrive = false;
    // The run's names of the card folders it writes into (with StayOnDrive): the
    // destination's entry is found there instead of by listing its folder, and an entry
    // that appeared there from elsewhere during the run is never replaced.
    TKnownNames* Names = nullptr;
    // False: the bytes are read and written by this process, as where the kernel cannot
    // copy from one file to the other (the copy turns to that by itself).
    bool InKernel = true;
    // Set, once the copy is complete, to the destination's name as it is in its folder: an
    // entry there in another letter case keeps its own.
    std::string* EntryName = nullptr;
    // Told the destination as it will be named (its folder and the entry's own name), its
    // size and its modification time, once the copy is complete and just before it takes
    // that name. What it raises fails the copy, which then leaves nothing behind.
    std::function<void(const std::string& destination, int64_t size,
                       const struct timespec& modified)>
        BeforePlacing;
};

enum class TFileCopyResult { Completed, Cancelled };

constexpr size_t FileCopyBlockSize = 0x20000;
// A copy in progress is named this prefix and 16 hex digits, beside its destination.
inline constexpr std::string_view CopyTemporaryPrefix = ".bvcopy-";

// The source could not be opened or read: the card is not to blame, and the caller can go
// on with other files.
BV_DECLARE_EXCEPTION(ESourceUnreadable, EInOutError);

// The destination's file system has no room left for the copy (its partial copy is gone).
BV_DECLARE_EXCEPTION(EDestinationFull, EInOutError);

// The source grew or shrank while it was being copied: the copy would be of neither file.
// The message says by how much.
BV_DECLARE_EXCEPTION(ESourceChanged, ESourceUnreadable);

// Copies source to destination (Windows-form paths). Copying a file onto itself (the same
// text or the same file by identity) raises EInOutError "Copy error"; every other failure
// raises EInOutError naming the file: ESourceUnreadable for the source's side,
// EDestinationFull when the destination has no room, ESourceChanged when the source
// grew or shrank while it was copied. A destination that was not there when
// the copy began is never replaced: a file another program puts there meanwhile is kept, and
// the copy fails.
TFileCopyResult CopyConvertedFile(const std::string& source, const std::string& destination,
                                  const TFileCopyOptions& options);

// The same copy; a completed one logs the destination followed by copiedText.
TFileCopyResult CopyTrackFile(const std::string& source, const std::string& destination,
                              const TFileCopyOptions& options, const TManagerLog& log,
                              const std::string& copiedText = " was successfully copied");

// ---- Putting a file on the card (TPhoneCard::PutFile) -----------------------------------

struct TPutOptions {
    std::function<void(int percent)> Progress;
    std::function<void(const uint8_t* data, size_t size)> Block; // every block, in order
    TSideWorker* Beside = nullptr;                               // where Block is fed
    const std::atomic<uint8_t>* Cancel = nullptr;
};

// How putting one file on the card ended.
enum class TPutOutcome {
    Done,        // the card holds the whole file
    Stopped,     // the run was stopped; nothing of this file stays
    SourceFault, // the source is gone or cannot be read: this track's fault alone
    CardFull,    // the card filled up sooner than its free space said
    FileRefused, // the card would not take this one file (its name, its create)
    CardFailed,  // the card is gone, read-only as a whole, or a link stands in the way
};

struct TPutResult {
    TPutOutcome Outcome = TPutOutcome::Done;
    std::string Error; // why, when not Done
    bool LinkRefused = false;
    std::string Link;
    // The card file as it really is named (an existing file in another letter case keeps
    // its own name).
    std::string Dest;
    // A SourceFault: the source grew or shrank while it was copied (Error says by how much).
    bool SourceChanged = false;
    // The copy seemed to succeed, but the card holds no file at Dest.
    bool NotThere = false;
};

// ---- The journal of the files a run places ----------------------------------------------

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
