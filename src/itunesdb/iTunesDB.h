// The phone's music database: the snapshot of the track list and playlists it is made
// from, and the writer that assembles its image from the records (one file per record
// kind beside this one) and hands it over piece by piece.
#pragma once

#include "Classes.h"
#include "LargeBuffers.h"
#include "SysUtils.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

BV_DECLARE_EXCEPTION(EiTunesDBError, EBvException);

// The playlists are held in fixed arrays of this many lists, the master included.
constexpr int MaxPlaylists = 101;
using TPlaylistLists = std::array<TStringList, MaxPlaylists>;

// The database file below the phone drive.
inline constexpr std::string_view iTunesDBFolder = "\\iTunes\\iTunes_Control\\iTunes\\";
inline constexpr std::string_view iTunesDBFile = "\\iTunes\\iTunes_Control\\iTunes\\iTunesDB";

// Track ids and database ids follow the row order of the moment.
constexpr int32_t FirstTrackId = 92;
constexpr int32_t FirstDbId = 143;

// One row of the track table, its eight columns as text.
struct TTrackRowSnapshot {
    std::string Artist, Title, Album, Time, Size, FileName, BitRate, UID;
};

// Everything the assembly reads, copied when the build starts, so the build can
// run on a worker while the GUI thread goes on changing the live tables.
// The rows of a snapshot: ten thousand tracks take megabytes, first touched a large page
// at a time.
using TTrackRows = std::vector<TTrackRowSnapshot, TLargePageAllocator<TTrackRowSnapshot>>;

// A row's eight texts where they lie, for reading a row of either kind the same way.
struct TTrackRowView {
    std::string_view Artist, Title, Album, Time, Size, FileName, BitRate, UID;
    TTrackRowView() = default;
    TTrackRowView(const TTrackRowSnapshot& row)
        : Artist(row.Artist), Title(row.Title), Album(row.Album), Time(row.Time), Size(row.Size),
          FileName(row.FileName), BitRate(row.BitRate), UID(row.UID) {}
};

// Rows kept as eight columns of text (in the order of TTrackRowSnapshot's members), each
// shared with the table it was taken from when that table keeps its texts so: a hundred
// thousand rows as a string per text would hold the whole list twice more. Lists the rows
// Rows names, in that order. The columns are never changed in place, so a worker reads them
// while the table they came from goes on changing.
struct TPackedTrackRows {
    std::array<std::shared_ptr<const TTextColumn>, 8> Columns;
    std::vector<int> Rows;
    size_t size() const { return Rows.size(); }
    bool empty() const { return Rows.empty(); }
    // The i-th row listed; the columns must hold its row.
    TTrackRowView operator[](size_t i) const;
};

struct TDatabaseSnapshot {
    TTrackRows Tracks;
    // Rows listed after Tracks: the program's update hands its track list over this way.
    TPackedTrackRows PackedTracks;
    std::vector<std::string> PlaylistNames;
    // Entry lists by playlist; a playlist without a list here has no items.
    std::vector<std::vector<std::string>> PlaylistEntries;
    char PhoneDrive = 'E';
    std::string UploadPath = "\\mobile\\audio\\";
};

// The rows a snapshot lists, Tracks' then PackedTracks'; the r-th of them.
inline size_t TrackCount(const TDatabaseSnapshot& s) {
    return s.Tracks.size() + s.PackedTracks.size();
}
inline TTrackRowView TrackRow(const TDatabaseSnapshot& s, size_t r) {
    return r < s.Tracks.size() ? TTrackRowView(s.Tracks[r]) : s.PackedTracks[r - s.Tracks.size()];
}

// Playing time in milliseconds from a Time text ("3:5", "03:05"); raises
// EConvertError when the minutes or seconds are no numbers.
int32_t TimeTextToMs(std::string_view time);
// The file-type code by the file's extension.
uint32_t TypeCodeOf(std::string_view fileName);
// The size field holds 0 to 4 GiB - 1 bytes, which is also the largest file the card's
// file system keeps. False for a number outside that range; EConvertError for no number.
bool TrackSizeFits(std::string_view sizeText);

// Receives the database image piece after piece, in order; a piece's bytes are
// valid only during the call.
using TImagePieceSink = std::function<void(std::string_view piece)>;

// The size pieces of the image are handed over in: one large page. Fresh memory is
// costly page by page: a piece buffer of small pages took more page faults than one large
// page takes to clear, and smaller pieces cost more file writes.
inline constexpr size_t ImagePieceSize = size_t{2} << 20;

struct TImagePlan;

// The database image of a snapshot, written piece by piece through one reused buffer, so
// that the whole file is never held in memory. Everything that can fail on the data is
// done when the writer is made: a write raises only on a fault of the writer itself.
// The snapshot must outlive the writer.
class TDatabaseImageWriter {
public:
    // Reads every number, draws the items' random bytes and sizes every record. Raises
    // EConvertError on a malformed number and EiTunesDBError for a size that does not
    // fit (TrackSizeFits) or more playlists than the phone's lists hold.
    explicit TDatabaseImageWriter(const TDatabaseSnapshot& snapshot);
    ~TDatabaseImageWriter();
    TDatabaseImageWriter(const TDatabaseImageWriter&) = delete;
    TDatabaseImageWriter& operator=(const TDatabaseImageWriter&) = delete;

    // The image's length in bytes.
    size_t Size() const;
    // Hands the image to `write` in consecutive pieces of at most pieceSize bytes (a
    // record longer than that goes in one piece of its own). Every write of the same
    // writer gives the same bytes.
    void Write(const TImagePieceSink& write, size_t pieceSize = ImagePieceSize) const;
    // Writes the whole image at `image`, Size() bytes.
    void WriteInto(char* image) const;

private:
    std::unique_ptr<TImagePlan> plan_;
};
