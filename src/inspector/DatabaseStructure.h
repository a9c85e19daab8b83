// The database walked by its length and count fields, as the phone reads it: how far its
// records fit together, and where and why they stop. The scan finds records by their tags
// and takes what it finds, so a damaged file would read as a smaller card without a word;
// this walk says whether the file was read whole. It is fed the same pieces as the scan,
// holds nothing of the file, and costs the same however large a count the file states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class TDatabaseDamage : uint8_t {
    None,
    Empty,            // the file holds no byte
    NoHeader,         // it does not begin with a database header
    CutShort,         // a record runs past the end of the file
    UnexpectedRecord, // where the records before announce one kind, another (or none) stands
    BadLength,        // a record is shorter than its own fields, or runs past its parent
    CountDisagrees,   // a record holds more or fewer records than it states
    TrailingBytes,    // bytes follow the end the header states
};

// What the walk found.
struct TDatabaseVerdict {
    TDatabaseDamage Damage = TDatabaseDamage::None;
    bool Whole() const { return Damage == TDatabaseDamage::None; }
    // Where the records stop fitting together: the bytes before it were read as whole
    // records. The file's size for a whole file.
    uint64_t WholeBytes = 0;
    // The tracks the first track list states, -1 when none was reached; the tracks and
    // playlists whose records lie whole before the damage.
    int64_t TracksListed = -1;
    int TracksWhole = 0;
    int PlaylistsWhole = 0;
};

class TDatabaseWalk {
public:
    void Begin(size_t fileSize);
    // Walks the records whose fixed fields lie in `bytes`, the file's bytes from `base`
    // on. Returns the first offset it still needs (the end of `bytes` when none); pieces
    // come in order and each starts no later than the offset the previous returned.
    size_t Feed(std::string_view bytes, size_t base);
    TDatabaseVerdict Finish();

    // The most bytes of a record's start the walk reads at once.
    static constexpr size_t HeadBytes = 40;

private:
    enum class TLevel : uint8_t { File, Database, DataSet, TrackList, PlaylistList, Track,
                                  Playlist, Item };
    struct TFrame {
        TLevel Level = TLevel::File;
        size_t Start = 0;
        size_t End = 0;           // where its records must end
        uint32_t DataLeft = 0;    // data records still to come (tracks, playlists, items)
        uint32_t ChildrenLeft = 0; // other records still to come
        bool Cut = false;         // its stated end lies past the end of the file
    };
    static constexpr int MaxDepth = 8;

    void Stop(TDatabaseDamage damage, size_t at);
    // The record at next_, whose first `held` bytes are at `head`; false when the walk ends.
    // Close ends the record on top of the stack, all of its records read.
    bool Step(const char* head, size_t held);
    bool Push(const TFrame& frame);
    void Close();

    TFrame stack_[MaxDepth];
    int depth_ = 0;
    size_t next_ = 0;
    size_t fileSize_ = 0;
    bool done_ = false;
    TDatabaseVerdict verdict_;
};
