#include "DatabaseStructure.h"

#include "DataSetRecord.h"
#include "DbBytes.h"
#include "DbHeaderRecord.h"
#include "ListRecord.h"
#include "PlaylistItemRecord.h"
#include "PlaylistRecord.h"
#include "StringRecord.h"
#include "TrackRecord.h"

#include <algorithm>

namespace {

// The fields every record starts with: its tag, its header length and (for all but the
// two lists) its total length.
constexpr size_t CommonBytes = 12;

// The shortest header each kind may have: its own fields the walk reads must lie in it.
constexpr uint32_t MinHeader(std::string_view tag) {
    if (tag == TDbHeaderRecord::Tag)
        return TDbHeaderRecord::Field::DataSetCount + 4;
    if (tag == TDataSetRecord::Tag)
        return TDataSetRecord::Field::Type + 4;
    if (tag == TTrackRecord::Tag)
        return TTrackRecord::Field::StringCount + 4;
    if (tag == TPlaylistRecord::Tag)
        return TPlaylistRecord::Field::ItemCount + 4;
    if (tag == TPlaylistItemRecord::Tag)
        return TPlaylistItemRecord::Field::DataRecordCount + 4;
    if (tag == TStringRecord::Tag)
        return TStringRecord::HeaderLength;
    return CommonBytes; // the lists: tag, header length, count
}

} // namespace

void TDatabaseWalk::Begin(size_t fileSize) {
    fileSize_ = fileSize;
    verdict_ = {};
    next_ = 0;
    done_ = false;
    depth_ = 1;
    stack_[0] = TFrame{TLevel::File, 0, fileSize, 0, 1, false};
    if (fileSize == 0)
        Stop(TDatabaseDamage::Empty, 0);
}

void TDatabaseWalk::Stop(TDatabaseDamage damage, size_t at) {
    verdict_.Damage = damage;
    verdict_.WholeBytes = at;
    done_ = true;
}

size_t TDatabaseWalk::Feed(std::string_view bytes, size_t base) {
    const size_t end = base + bytes.size();
    while (!done_) {
        const TFrame& top = stack_[depth_ - 1];
        if (top.DataLeft == 0 && top.ChildrenLeft == 0) {
            Close();
            continue;
        }
        if (next_ > end || (next_ == end && end < fileSize_))
            return end;
        const size_t want = std::min(HeadBytes, fileSize_ - next_);
        if (next_ < base || end - next_ < want)
            return std::max(next_, base);
        Step(bytes.data() + (next_ - base), want);
    }
    return end;
}

bool TDatabaseWalk::Push(const TFrame& frame) {
    if (depth_ == MaxDepth) {
        Stop(TDatabaseDamage::UnexpectedRecord, next_);
        return false;
    }
    stack_[depth_++] = frame;
    return true;
}

void TDatabaseWalk::Close() {
    const TFrame f = stack_[--depth_];
    const bool list = f.Level == TLevel::TrackList || f.Level == TLevel::PlaylistList;
    if (f.Level == TLevel::File) {
        // The database's header ends where the file does, or bytes follow it.
        if (next_ != fileSize_)
            Stop(TDatabaseDamage::TrailingBytes, next_);
        else
            Stop(TDatabaseDamage::None, fileSize_);
        return;
    }
    // A list has no length of its own: the data set that holds it checks where it ends.
    if (list)
        return;
    if (f.Cut)
        Stop(TDatabaseDamage::CutShort, next_);
    else if (next_ != f.End)
        Stop(TDatabaseDamage::CountDisagrees, next_);
    else if (f.Level == TLevel::Track)
        ++verdict_.TracksWhole;
    else if (f.Level == TLevel::Playlist)
        ++verdict_.PlaylistsWhole;
}

bool TDatabaseWalk::Step(const char* head, size_t held) {
    TFrame& top = stack_[depth_ - 1];
    const size_t at = next_;
    // The room its parent leaves it: none means the parent holds fewer records than it
    // states, or the file ends inside it.
    if (top.End <= at || top.End - at < CommonBytes || held < CommonBytes) {
        Stop(top.Cut || top.End > fileSize_ || held < CommonBytes ? TDatabaseDamage::CutShort
                                                                  : TDatabaseDamage::CountDisagrees,
             at);
        return false;
    }
    const std::string_view bytes(head, held);
    const std::string_view tag = bytes.substr(0, 4);
    std::string_view expected;
    switch (top.Level) {
    case TLevel::File:
        expected = TDbHeaderRecord::Tag;
        break;
    case TLevel::Database:
        expected = TDataSetRecord::Tag;
        break;
    case TLevel::DataSet:
        expected = tag == TListRecord::PlaylistListTag ? TListRecord::PlaylistListTag
                                                       : TListRecord::TrackListTag;
        break;
    case TLevel::TrackList:
        expected = TTrackRecord::Tag;
        break;
    case TLevel::PlaylistList:
        expected = TPlaylistRecord::Tag;
        break;
    case TLevel::Playlist:
        expected = top.DataLeft > 0 ? TStringRecord::Tag : TPlaylistItemRecord::Tag;
        break;
    case TLevel::Track:
    case TLevel::Item:
        expected = TStringRecord::Tag;
        break;
    }
    if (tag != expected) {
        Stop(top.Level == TLevel::File ? TDatabaseDamage::NoHeader
                                       : TDatabaseDamage::UnexpectedRecord,
             at);
        return false;
    }
    const uint32_t header = DbBytes::Get32(bytes, 4);
    if (header < MinHeader(tag)) {
        Stop(top.Level == TLevel::File ? TDatabaseDamage::NoHeader : TDatabaseDamage::BadLength,
             at);
        return false;
    }
    // The record's fixed fields: past the end of the file the file is cut; past the end
    // of its parent the record does not fit.
    if (header > fileSize_ - at) {
        Stop(TDatabaseDamage::CutShort, at);
        return false;
    }
    if (header > top.End - at) {
        Stop(TDatabaseDamage::BadLength, at);
        return false;
    }
    // The parent counts this record now, so whatever follows is checked against the rest.
    if (top.Level == TLevel::TrackList || top.Level == TLevel::PlaylistList ||
        (top.Level == TLevel::Playlist && top.DataLeft > 0))
        --top.DataLeft;
    else
        --top.ChildrenLeft;

    const bool isList = tag == TListRecord::TrackListTag || tag == TListRecord::PlaylistListTag;
    if (isList) {
        const uint32_t count = DbBytes::Get32(bytes, TListRecord::Field::Count);
        const bool tracks = tag == TListRecord::TrackListTag;
        if (tracks && verdict_.TracksListed < 0)
            verdict_.TracksListed = count;
        next_ = at + header;
        return Push({tracks ? TLevel::TrackList : TLevel::PlaylistList, at, top.End, count, 0,
                     top.Cut});
    }
    const uint32_t total = DbBytes::Get32(bytes, 8);
    if (total < header) {
        Stop(TDatabaseDamage::BadLength, at);
        return false;
    }
    // A record that runs past the end of the file is walked as far as the file goes; one
    // that runs past its parent while the file goes on does not fit.
    bool cut = false;
    if (total > top.End - at) {
        if (!(top.Cut || top.End == fileSize_) || total <= fileSize_ - at) {
            Stop(TDatabaseDamage::BadLength, at);
            return false;
        }
        cut = true;
    }
    const size_t end = cut ? fileSize_ : at + total;

    if (tag == TStringRecord::Tag) {
        if (cut) {
            Stop(TDatabaseDamage::CutShort, at);
            return false;
        }
        using F = TStringRecord::Field;
        const uint8_t type = DbBytes::Byte(bytes, F::Type + 3);
        // A text record's text lies within it: a length that runs past takes the records
        // after it for its text.
        if (type < TStringRecord::FirstNonString) {
            if (total < TStringRecord::FixedLength || held < TStringRecord::FixedLength) {
                Stop(TDatabaseDamage::BadLength, at);
                return false;
            }
            const uint32_t length = DbBytes::Get32(bytes, F::TextLength);
            if (DbBytes::Byte(bytes, F::Encoding) <= 1 &&
                length > total - TStringRecord::FixedLength) {
                Stop(TDatabaseDamage::BadLength, at);
                return false;
            }
        }
        next_ = end;
        return true;
    }
    next_ = at + header;
    if (tag == TDbHeaderRecord::Tag) {
        return Push({TLevel::Database, at, end, 0,
                     DbBytes::Get32(bytes, TDbHeaderRecord::Field::DataSetCount), cut});
    }
    if (tag == TDataSetRecord::Tag) {
        const uint32_t type = DbBytes::Get32(bytes, TDataSetRecord::Field::Type);
        if (type != TDataSetRecord::dsTracks && type != TDataSetRecord::dsPlaylists &&
            type != TDataSetRecord::dsPodcasts) {
            // A kind of data set this program has no use for is passed over whole.
            if (cut) {
                Stop(TDatabaseDamage::CutShort, at);
                return false;
            }
            next_ = end;
            return true;
        }
        return Push({TLevel::DataSet, at, end, 0, 1, cut});
    }
    if (tag == TTrackRecord::Tag) {
        return Push({TLevel::Track, at, end, 0,
                     DbBytes::Get32(bytes, TTrackRecord::Field::StringCount), cut});
    }
    if (tag == TPlaylistRecord::Tag) {
        return Push({TLevel::Playlist, at, end,
                     DbBytes::Get32(bytes, TPlaylistRecord::Field::DataRecordCount),
                     DbBytes::Get32(bytes, TPlaylistRecord::Field::ItemCount), cut});
    }
    // A playlist item and its data records.
    return Push({TLevel::Item, at, end, 0,
                 DbBytes::Get32(bytes, TPlaylistItemRecord::Field::DataRecordCount), cut});
}

TDatabaseVerdict TDatabaseWalk::Finish() {
    if (!done_)
        Stop(TDatabaseDamage::CutShort, std::min(next_, fileSize_));
    return verdict_;
}
