// The phone's memory card: the one door to it. Everything the manager does to the card goes
// through here, and nothing else in the manager builds a card path, asks the card's free
// space or touches its database file:
//   - the drive and whether the card is there (Present), its free and total space;
//   - the card's lock for a run, and the guard against a floppy letter or no drive;
//   - the room a run keeps for the database, and the space the workers reserve;
//   - what a killed run left on the card (Leftovers), and which files a run is placing there
//     (its journal, CardFiles.h/.cpp), so that none stays that no database lists;
//   - the name each file gets on the card (CardNames.h/.cpp: CardFileName, UploadNameFor and
//     ClaimUploadName; every name is one FAT32 and exFAT hold, unique in its folder without
//     regard to case);
//   - putting a file there (PutFile, CardFiles.h/.cpp: the copy pass and the convert pass
//     both);
//   - writing the database and the one reader of it; deleting its folder;
//   - the music files the card file scan finds there (FindMusicFiles).
// The card is FAT32 or exFAT, also when a test maps a Linux folder as the card: the
// program's own rules refuse or replace what such a card would, not the file system.
#pragma once

#include "CardFiles.h"
#include "CardNames.h"
#include "CardTables.h"
#include "ContentHash.h"
#include "DatabaseReader.h"
#include "SafeFiles.h"
#include "iTunesDB.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>

class TTrackManager;

// The card is not there (any more).
BV_DECLARE_EXCEPTION(ECardGone, EInOutError);

// ---- Free space handed out to a run ------------------------------------------------------

// Free card space handed out to the two passes, so that neither counts on bytes the other
// is about to write.
class TSpaceReservation {
public:
    // Reserves size bytes; false (and nothing reserved) when free space minus what
    // is reserved is smaller. free < 0 means the card is not there.
    bool Reserve(int64_t free, int64_t size);
    void Release(int64_t size);
    int64_t Reserved() const;
    // Bytes no track may take, kept for the database the run writes at its end; the
    // workers' files are measured in whole blocks of blockSize bytes.
    void KeepBack(int64_t bytes, int64_t blockSize);

private:
    mutable std::mutex lock_;
    int64_t reserved_ = 0;
    int64_t keptBack_ = 0;
    int64_t block_ = 1;
};

// The room the database of a run needs on the card, with some slack: the image of the
// planned rows (each named by its planned card file) and a margin for the names the copy
// numbers and for the file system's own blocks.
int64_t DatabaseRoomNeeded(const TDatabaseSnapshot& planned);

// The drive space queries: free and total bytes of a drive of the drive table, 64-bit;
// -1 when the drive is not ready (no such letter, nothing mounted, or not A to Z).
int64_t DriveFreeSpace(char driveLetter);
int64_t DriveTotalSpace(char driveLetter);

// ---- The card's database as it is now -------------------------------------------------------

// What an update finds of the card's database before it writes one: whether it is there,
// whether it reads whole, its print, and the tracks it lists that the list lacks.
struct TCardDatabaseNow {
    bool Exists = false;
    std::string ReadError; // not empty when it could not be read at all
    TScanResult Scan;      // for a database known by its print alone: size, print, walk
    int Lacking = 0;
    int TracksRead = 0; // when it was read for its tracks
    TDatabasePrint Print() const { return {Exists, Scan.Size, Scan.ContentHash}; }
    // It is there but did not read whole: replacing it would lose what was not read.
    bool Damaged() const { return Exists && (!ReadError.empty() || !Scan.Structure.Whole()); }
};

// How a database write went, beside its bytes landing on the card.
struct TDatabaseWritten {
    TDatabasePrint Print;    // what was written
    std::string KeptAsideAs; // where the old file was kept, when it was
};

// The name a damaged database is kept under on the card, in its folder, when an update
// replaces it (with a number after it when that name is taken).
inline constexpr std::string_view DamagedDatabaseName = "iTunesDB.damaged";

// ---- The card ------------------------------------------------------------------------------

class TPhoneCard {
public:
    // Free bytes of a drive: the drive's real figure unless a test scripts it.
    using TFreeSpace = std::function<int64_t(char drive)>;

    explicit TPhoneCard(char drive, std::string uploadPath = "\\mobile\\audio\\",
                        TFreeSpace freeSpace = {});
    TPhoneCard(const TPhoneCard&) = delete;
    TPhoneCard& operator=(const TPhoneCard&) = delete;

    // ---- Where it is ------------------------------------------------------------------
    char Drive() const { return drive_; }
    std::string DriveText() const;    // "E:"
    std::string UploadFolder() const; // "E:\mobile\audio\"
    std::string DatabaseFolder() const;
    std::string DatabaseFile() const;
    // Whether a path lies on the card's drive.
    bool Holds(std::string_view path) const;
    // Whether a file lies there on the card.
    bool FileThere(const std::string& cardPath) const;

    // ---- Whether it is there, and its room ------------------------------------------
    // The card is there: its folder exists, on the file system it was on when this card was
    // made (a card unmounted leaves its empty mount point behind), and its space can be
    // measured.
    bool Present() const;
    // Free bytes; -1 when the card is not there.
    int64_t Free() const;
    int64_t Total() const;
    // The allocation block: a file takes whole blocks of it.
    int64_t BlockSize() const;
    // The card's file system is mounted read-only.
    bool ReadOnly() const;
    // Space for the run's files, less the room kept for the database, kept whether the
    // free-space check is on or off (the check decides only whether a run warns first): a
    // file reserves its size before it is written and releases it after.
    void KeepRoomForDatabase(const TDatabaseSnapshot& planned);
    bool Reserve(int64_t size);
    void Release(int64_t size);

    // ---- Made ready for a run ----------------------------------------------------------
    // Makes the upload folder with every level; raises ELinkRefused for a link in the way of
    // the upload folder or the database, EInOutError when a folder cannot be made.
    void MakeUploadFolder() const;
    // Removes the partial copies and database temporaries a killed run left in the upload
    // and database folders (only names this program makes, only regular files); the count.
    // The caller holds the card's lock.
    int RemoveLeftovers() const;

    // ---- Names in the upload folder, for one run (CardNames.cpp) ------------------------
    // A name a card file already has (a listed track's): never given to another.
    void TakeName(const std::string& existing);
    bool NameTaken(const std::string& name) const;
    // The name the upload folder gives the wanted one: a CardFileName, with " (2)",
    // " (3)" ... before its extension when taken (letter case aside). Its card path.
    std::string ClaimUploadName(const std::string& wanted);
    // Lets go of the names once the run has placed its files: a card of a hundred thousand
    // tracks holds megabytes of them.
    void ForgetNames() { names_.Reset(); }

    // ---- Files -----------------------------------------------------------------------------
    // A file already on the card counts as the same when its size and its modification time
    // (to the card file system's two seconds) match the source.
    bool SameFileThere(const std::string& source, const std::string& cardPath) const;
    // The card path of the file there as it is really named (letter case aside, as the card
    // finds it); cardPath itself when nothing is there.
    std::string RealPath(const std::string& cardPath) const;
    // Stats the file at cardPath (letter case aside, as the card finds it) without following a
    // link on the way; false when nothing is there. entry, when given, gets its name.
    bool StatOnCard(const std::string& cardPath, struct stat& st,
                    std::string* entry = nullptr) const;
    // Puts the source on the card at cardPath, block by block, replacing what is there only
    // once the whole file is; neither raises nor leaves a partial file (CardFiles.cpp).
    TPutResult PutFile(const std::string& source, const std::string& cardPath,
                       const TPutOptions& options);
    // Deletes a plain file of the card, or a link as a link: never a folder, never the files a
    // wildcard matches, never through a link on the card. True when nothing is left.
    bool DeleteFile(const std::string& cardPath) const;

    // ---- The database ---------------------------------------------------------------------
    bool HasDatabase() const;
    // The steps the write says as it goes.
    enum class TDbStep { CreatingFolders, Building, Saving };
    // Writes the database of the snapshot in place of the card's, whole or not at all. False
    // when stopped before the card's file was touched; raises on failure (ELinkRefused for
    // a link in the way, EInOutError for a card gone, and whatever the image refuses).
    // With keepOldAside, the database there is first copied beside itself as
    // DamagedDatabaseName (moved, when it is no file); when it cannot be kept, it is not
    // replaced. `written`, when given, tells what was written and where the old one went.
    bool WriteDatabase(const TDatabaseSnapshot& snapshot, const std::atomic<uint8_t>& cancel,
                       const std::function<void(TDbStep)>& said, bool keepOldAside = false,
                       TDatabaseWritten* written = nullptr) const;
    // The one reader of the card's database: its tracks and playlists into tables. Raises
    // EInOutError when it cannot be read.
    TScanResult ReadDatabase(TCardTables& tables, const TReaderContext& context) const;
    // How many tracks the card's database lists whose files lie on the card but which the
    // list does not hold (isListed): what writing the list's database would drop from the
    // phone's list. A card file in the upload folder under a name in `uploadNames` (upper
    // case) is not counted: a row of the list takes it again. A database that cannot be
    // read lists none the phone could keep.
    int TracksTheListLacks(const std::function<bool(std::string_view)>& isListed,
                           const std::function<bool(const TTrackRowSnapshot&)>& held) const;
    // What the card's database lists: each track's card file (upper case, with its drive)
    // and its row as the database describes it. Nullopt when the database is there but
    // cannot be read whole; empty when the card has none (CardFiles.cpp).
    std::optional<TCardListing> Listing() const;

    // ---- The files a run places (CardFiles.cpp) ----------------------------------------
    // From now on every file PutFile places is named in the card's journal, flushed, before
    // it takes its name there. The caller holds the card's lock until EndPlacing.
    void BeginPlacing();
    // Names the copies about to be placed (each source with its card path) in the journal,
    // all in one flush, each with the size and time its source has now, which its copy
    // will have: a copy placed as announced then needs no flush of its own. Where the
    // journal cannot be written now, each copy names itself as it is placed.
    void AnnounceCopies(const std::vector<std::pair<std::string, std::string>>& copies);
    // At the run's end: each file placed since BeginPlacing (and each the journal names)
    // that the database now on the card does not list goes, while it still is the file the
    // journal describes. `written` is the database the run wrote (null when it wrote none:
    // the card's is read). Returns the card paths no database lists; `removed` counts the
    // files removed. The journal is cleared once every file is judged.
    std::vector<std::string> EndPlacing(const TDatabaseSnapshot* written, int& removed);
    // What a killed run left: the files its journal names that the card's database does not
    // list are removed and the journal cleared; nothing is removed while the database cannot
    // be read. The caller holds the card's lock. How many were removed.
    int RemoveFilesOfUnfinishedRuns() const;
    // The database as it is now, read once, its lacking tracks counted as above. A database
    // whose bytes are still `known` (a print of this card's, the list's own) and read whole
    // is not read for its tracks: nothing in it is the list's to lack.
    TCardDatabaseNow LookAtDatabase(const std::function<bool(std::string_view)>& isListed,
                                    const std::function<bool(const TTrackRowSnapshot&)>& held,
                                    const TDatabasePrint* known = nullptr) const;
    // Whether a link stands in the way of the database folder (nothing is read through one).
    bool LinkToDatabase() const;
    bool HasDatabaseFolder() const;
    // Deletes the database's folder with everything in it (a link there goes as a link).
    // Raises ELinkRefused for a link on the way; true when nothing is left.
    bool DeleteDatabaseFolder() const;

    // ---- What is on it ----------------------------------------------------------------------
    // The music files of the card for the card file scan: below "\iTunes\" and "\mobile\",
    // then in the root, each reached through no link (a link met is told once to linkSkipped).
    void FindMusicFiles(const std::atomic<uint8_t>& cancel,
                        const std::function<void(const std::string&)>& found,
                        const std::function<void(const std::string&)>& linkSkipped) const;
    // Whether a drive holds the phone's folders (detection's sign of the phone's card).
    static bool HoldsPhoneFolders(char letter);
    // Whether a drive's folder is there at all.
    static bool DriveThere(char letter);

private:
    // Keeps the database there aside before it is replaced; the name it was kept as.
    std::string KeepDatabaseAside() const;

    char drive_;
    std::string uploadPath_;
    TFreeSpace freeSpace_;
    TSpaceReservation space_;
    TUploadNamer names_;
    // The entries of the folders this card's run writes into.
    // The run's names of the card's folders: a look at a name that is not there lists its
    // folder once for the run, not once for each name.
    mutable TKnownNames known_;
    // The card's file system when this card was made.
    uint64_t device_ = 0;
    // The run's journal of the files it places, between BeginPlacing and EndPlacing.
    std::unique_ptr<TPlacingJournal> journal_;
};

// ---- The card's guards for the commands ---------------------------------------------------

// Takes the card's lock for one command, or says that another run uses the card (logged
// and shown) and gives false. A card that cannot be opened is left to the command, which
// reports it its own way.
bool LockCard(TTrackManager& m, TFolderLock& lock);

// Card commands refuse a floppy letter, and no drive at all (the selector lists none or its
// drive went away): either would send the work to some other drive. True when refused.
bool FloppyGuard(TTrackManager& m);
