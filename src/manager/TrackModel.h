// The track manager's state without its controls: the track tables, the
// playlists by row number, the paths and run flags, and the routines through
// which the rest of the program reads and changes the track list.
#pragma once

#include "BvStringHolder.h"
#include "ContentHash.h"
#include "PackedTable.h"
#include "TrackColumns.h"
#include "iTunesDB.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A point in the track view; apart from the windows' own point type, which the windows
// include beside this header.
struct TViewPoint {
    int X = 0;
    int Y = 0;
};

// The row an entry of a playlist names when it is written as the program writes row numbers
// (decimal, no sign, no leading zero) and the row is below `rows`; -1 for any other text.
int CanonicalRow(std::string_view text, int rows);

// A track table with the eight columns in their stored order.
TBvMultiStringHolder MakeTrackTable();

// ---- Whole rows: the eight columns of a track table always change together and never
// differ in length.

// Appends the row to every column; returns its row index.
int AppendTableRow(TBvMultiStringHolder& table, const TTrackRowSnapshot& row);
// The eight values of a row; EListError for a row out of range.
TTrackRowSnapshot TableRow(const TBvMultiStringHolder& table, int row);
// Appends the given rows of `from` to `to` in that order, a column at a time, as one
// AppendTableRow(to, TableRow(from, row)) per row would; EListError (and nothing added)
// for a row out of range.
void AppendTableRows(TBvMultiStringHolder& to, const TBvMultiStringHolder& from,
                     const std::vector<int>& rows);
// Removes every row whose flag is set, keeping the others in order: the result of
// deleting them one by one from the highest index down, in one pass.
void RemoveTableRows(TBvMultiStringHolder& table, const std::vector<bool>& remove);
// RemoveTableRows, with the removed rows named in `rows` appended to `to` in that order, as
// AppendTableRows(to, table, rows) before the removal would append them; their values move,
// none is copied. EListError (and nothing changed) for a row in `rows` out of range or not
// flagged.
void MoveTableRows(TBvMultiStringHolder& table, const std::vector<bool>& remove,
                   TBvMultiStringHolder& to, const std::vector<int>& rows);
// Empties every column.
void ClearTable(TBvMultiStringHolder& table);
// The row count, taken from the Time column as the views count rows.
int TableRowCount(const TBvMultiStringHolder& table);

// The one rule of file-name equality, for adding, the library and every duplicate
// check. On a card (a removable drive) letters compare without regard to case, as its
// file system holds one file for both; on the computer's own drives names compare byte
// for byte, so "a.mp3" and "A.mp3" there are two files. Every other byte compares
// exactly, so two names that differ in a byte that is not UTF-8 are two files. Two
// names are the same file exactly when their keys are equal.
std::string FileNameKey(std::string_view name);
inline bool SameFileName(std::string_view a, std::string_view b) {
    return FileNameKey(a) == FileNameKey(b);
}

// File names as a set under that rule, for many lookups in a row without a search
// per lookup.
class TFileNameSet {
public:
    TFileNameSet() = default;
    explicit TFileNameSet(const TStrings& names);
    bool Contains(std::string_view name) const { return keys_.count(FileNameKey(name)) != 0; }
    void Add(std::string_view name) { keys_.insert(FileNameKey(name)); }

private:
    std::unordered_set<std::string> keys_;
};

class TTrackModel {
public:
    TTrackModel();

    TBvMultiStringHolder TrackListHolder;
    // The media library, packed: it runs to a hundred thousand rows.
    TPackedTable MediaDB;
    TBvMultiStringHolder DeletedHolder;
    // List i belongs to playlist i; each entry is the decimal text of a track row.
    TPlaylistLists PlaylistTracks;
    // The track keys of each playlist read from a database.
    TPlaylistLists PlaylistTrackUIDs;

    std::string SettingsFile;
    std::string UploadPath = "\\mobile\\audio\\";
    // The drive selector's letter.
    char PhoneDrive = 'E';
    // The card whose database the track list was last read from, or written to, in this
    // run; 0 when the list was never read from a card or was emptied since.
    char ListReadFromDrive = 0;
    // That card's database as the list last saw it: its size and fingerprint when it was
    // read, or as this program wrote it. An update compares it with the card's database
    // now: another window or program may have written the card since.
    TDatabasePrint CardDatabasePrint;

    // Read by the update workers while the GUI thread sets them.
    std::atomic<uint8_t> CancelRequested{0};
    std::atomic<uint8_t> TransFlashHandled{0};
    TViewPoint HintMousePos;

    // Clears what one update run leaves behind. TransFlashHandled is no run flag and
    // is meant to survive: it says the automatic read was started for the card now
    // present, and a run must not make the same card be read again.
    void ResetRunFlags();

    // The column's value in a row of the track list, the library or the deleted
    // list. A row out of range raises EListError.
    void GetTrackField(int row, TTrackColumn column, std::string& result) const;
    void GetMediaDBField(int row, TTrackColumn column, std::string& result) const;
    void GetDeletedField(int row, TTrackColumn column, std::string& result) const;

    int TrackCount() const;
    static int StrToTrackIndex(std::string_view text);
    // Whether the FileName column holds the path, by SameFileName.
    bool IsInTrackList(std::string_view path) const;
    // Whether the path lies on the phone's drive.
    bool IsOnPhone(std::string_view path) const;

    // Appends a row with a fresh private serial; returns its row index.
    int AppendTrack(const TTrackRowSnapshot& row);
    // Appends the rows of a track table (a reader's result) column by column, which for
    // thousands of rows is much quicker than row by row. The table's texts are moved into
    // the rows when every column holds exactly that many, else copied. Returns the first
    // new row.
    int AppendTracks(TBvMultiStringHolder& table, int rows);
    // Removes the row (to the deleted list when toDeleted is 1) and renumbers
    // the playlists; entries that are not numbers are left alone. Either all of
    // it happens or, on an error, nothing.
    void DeleteTrack(int row, uint8_t toDeleted);
    // Removes every row marked in `remove` at once, leaving the playlists as
    // DeleteTrack of each, from the last down, would; not to the deleted list.
    void DeleteTracks(const std::vector<bool>& remove);
    // The same, with the removed rows named in `toDeleted` (each marked, each once) moved to
    // the deleted list in that order, as appending them there before the removal would.
    void DeleteTracks(const std::vector<bool>& remove, const std::vector<int>& toDeleted);
    // Swaps two rows in every column, their serials with them.
    void ExchangeTracks(int a, int b);
    // Empties the track list, the deleted list and every playlist.
    void ClearTracks();

    // The private serial of a row, never shown, saved or written; workers use it
    // to find their row again after rows have moved. RowOfSerial gives -1 for a
    // row that is gone.
    uint64_t RowSerial(int row);
    int RowOfSerial(uint64_t serial);
    // Every row's serial, row by row: for a pass over many rows, which then asks once.
    const std::vector<uint64_t>& RowSerials();

    // Adds to list 0 every entry of every playlist and every row it lacks.
    void SyncAllMusic();
    void UpdateAllMusic() { SyncAllMusic(); }

    // What the database build reads, copied so it can run on a worker.
    TDatabaseSnapshot Snapshot(const TStrings& playlistNames) const;

private:
    void SyncSerials();

    std::vector<uint64_t> serials_;
    uint64_t nextSerial_ = 1;
    // Each serial's row when the index was last made: a row found there is checked against
    // serials_ before it is believed, and the index is made again only when a serial that is
    // there is not where it says, so a pass asking for every row costs about one walk of the
    // list instead of one walk for each row.
    std::unordered_map<uint64_t, int> rowOfSerial_;
};
