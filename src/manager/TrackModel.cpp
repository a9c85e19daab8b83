#include "TrackModel.h"

#include "DatabaseReader.h"
#include "Drives.h"
#include "PhoneCard.h"
#include "TextCodec.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <numeric>
#include <unordered_set>

TBvMultiStringHolder MakeTrackTable() {
    TBvMultiStringHolder table;
    for (TTrackColumn column : TrackColumns)
        table.MultipleStrings().Add().SetName(std::string(TrackColumnName(column)));
    return table;
}

// ---- Whole rows of a track table --------------------------------------------------------

int AppendTableRow(TBvMultiStringHolder& table, const TTrackRowSnapshot& row) {
    for (TTrackColumn c : TrackColumns)
        TrackColumn(table, c).Add(row.*TrackRowField(c));
    return TrackColumn(table, TTrackColumn::FileName).Count() - 1;
}

TTrackRowSnapshot TableRow(const TBvMultiStringHolder& table, int row) {
    TTrackRowSnapshot r;
    for (TTrackColumn c : TrackColumns)
        r.*TrackRowField(c) = TrackColumn(table, c).View(row);
    return r;
}

void AppendTableRows(TBvMultiStringHolder& to, const TBvMultiStringHolder& from,
                     const std::vector<int>& rows) {
    // Every value is read before any column grows, so a bad row leaves `to` as it was.
    std::vector<std::vector<std::string>> columns;
    columns.reserve(std::size(TrackColumns));
    for (TTrackColumn c : TrackColumns) {
        const TStringList& source = TrackColumn(from, c);
        std::vector<std::string>& texts = columns.emplace_back();
        texts.reserve(rows.size());
        for (int row : rows)
            texts.emplace_back(source.View(row));
    }
    for (size_t i = 0; i < columns.size(); ++i)
        TrackColumn(to, TrackColumns[i]).AppendMoved(columns[i]);
}

void RemoveTableRows(TBvMultiStringHolder& table, const std::vector<bool>& remove) {
    // In place: the values that stay move up, none is copied.
    for (TTrackColumn c : TrackColumns)
        TrackColumn(table, c).DeleteFlagged(remove);
}

void MoveTableRows(TBvMultiStringHolder& table, const std::vector<bool>& remove,
                   TBvMultiStringHolder& to, const std::vector<int>& rows) {
    // Where each removed row's value lands among a column's removed values, in row order.
    const int count = TableRowCount(table);
    std::vector<int> rank(static_cast<size_t>(count), -1);
    int removed = 0;
    for (int r = 0; r < count; ++r)
        if (static_cast<size_t>(r) < remove.size() && remove[static_cast<size_t>(r)])
            rank[static_cast<size_t>(r)] = removed++;
    // Every row is looked at before any column changes: a bad one changes nothing.
    int last = -1;
    std::vector<bool> named(static_cast<size_t>(count), false);
    for (int row : rows) {
        if (row < 0 || row >= count || rank[static_cast<size_t>(row)] < 0)
            throw EListError(Format("List index out of bounds (%d)", {row}));
        if (named[static_cast<size_t>(row)])
            throw Exception(Format("Row %d is moved twice", {row}));
        named[static_cast<size_t>(row)] = true;
        last = std::max(last, row);
    }
    for (TTrackColumn c : TrackColumns)
        if (last >= TrackColumn(table, c).Count())
            throw EListError(Format("List index out of bounds (%d)", {last}));
    // Value i of the moved rows is removed value order[i] of a column.
    std::vector<int> order;
    order.reserve(rows.size());
    for (int row : rows)
        order.push_back(rank[static_cast<size_t>(row)]);
    const bool all = static_cast<int>(rows.size()) == removed;
    std::vector<bool> placed;
    for (TTrackColumn c : TrackColumns) {
        // Each moved value straight to its place at the end of the other table.
        if (TrackColumn(table, c).MoveFlaggedTo(remove, rows, TrackColumn(to, c)))
            continue;
        std::vector<std::string> taken;
        TrackColumn(table, c).DeleteFlagged(remove, &taken);
        if (all) {
            // Every removed value moves: they take their order in place, a cycle at a time,
            // so a long list's values need no second block.
            placed.assign(taken.size(), false);
            for (size_t start = 0; start < order.size(); ++start) {
                if (placed[start])
                    continue;
                std::string first = std::move(taken[start]);
                size_t at = start;
                while (static_cast<size_t>(order[at]) != start) {
                    const auto from = static_cast<size_t>(order[at]);
                    taken[at] = std::move(taken[from]);
                    placed[at] = true;
                    at = from;
                }
                taken[at] = std::move(first);
                placed[at] = true;
            }
            TrackColumn(to, c).AppendMoved(taken);
            continue;
        }
        std::vector<std::string> moved;
        moved.reserve(rows.size());
        for (int at : order)
            moved.push_back(std::move(taken[static_cast<size_t>(at)]));
        TrackColumn(to, c).AppendMoved(moved);
    }
}

void ClearTable(TBvMultiStringHolder& table) {
    for (TTrackColumn c : TrackColumns)
        TrackColumn(table, c).Clear();
}

int TableRowCount(const TBvMultiStringHolder& table) {
    return TrackColumn(table, TTrackColumn::Time).Count();
}

int CanonicalRow(std::string_view text, int rows) {
    if (text.empty() || text.size() > 10 || (text[0] == '0' && text.size() > 1))
        return -1;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value < rows ? static_cast<int>(value) : -1;
}

TTrackModel::TTrackModel() : TrackListHolder(MakeTrackTable()), DeletedHolder(MakeTrackTable()) {}

void TTrackModel::ResetRunFlags() {
    CancelRequested = 0;
}

void TTrackModel::GetTrackField(int row, TTrackColumn column, std::string& result) const {
    result = TrackColumn(TrackListHolder, column).View(row);
}

void TTrackModel::GetMediaDBField(int row, TTrackColumn column, std::string& result) const {
    result = TrackColumn(MediaDB, column).Get(row);
}

void TTrackModel::GetDeletedField(int row, TTrackColumn column, std::string& result) const {
    result = TrackColumn(DeletedHolder, column).View(row);
}

int TTrackModel::TrackCount() const {
    return TrackColumn(TrackListHolder, TTrackColumn::FileName).Count();
}

int TTrackModel::StrToTrackIndex(std::string_view text) {
    return StrToInt(text);
}

std::string FileNameKey(std::string_view name) {
    if (!NamesIgnoreCase(name)) {
        // The drive's letter names the drive in either case.
        std::string key(name);
        if (DriveLetterOf(key))
            key[0] = DriveLetterOf(key);
        return key;
    }
    // Lower case by code point; a byte that is not UTF-8 stays the byte it is
    // rather than becoming U+FFFD, which would make "x\xe9" and "x\xe8" one name.
    return AnsiLowerCase(name);
}

TFileNameSet::TFileNameSet(const TStrings& names) {
    const int count = names.Count();
    keys_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        keys_.insert(FileNameKey(names.View(i)));
}

bool TTrackModel::IsInTrackList(std::string_view path) const {
    const std::string key = FileNameKey(path);
    const TStringList& names = TrackColumn(TrackListHolder, TTrackColumn::FileName);
    for (int i = 0; i < names.Count(); ++i)
        if (FileNameKey(names.View(i)) == key)
            return true;
    return false;
}

bool TTrackModel::IsOnPhone(std::string_view path) const {
    return TPhoneCard(PhoneDrive).Holds(path);
}

void TTrackModel::SyncSerials() {
    const auto rows = static_cast<size_t>(TrackCount());
    // Rows appended column by column by the adders get their serials here.
    while (serials_.size() < rows)
        serials_.push_back(nextSerial_++);
    serials_.resize(rows);
}

int TTrackModel::AppendTrack(const TTrackRowSnapshot& r) {
    SyncSerials();
    for (TTrackColumn column : TrackColumns)
        TrackColumn(TrackListHolder, column).Add(r.*TrackRowField(column));
    SyncSerials();
    return TrackCount() - 1;
}

int TTrackModel::AppendTracks(TBvMultiStringHolder& table, int rows) {
    SyncSerials();
    const int first = TrackCount();
    // Every column is looked at before any is changed: a table that lacks one, or whose
    // column is short, changes nothing.
    std::vector<TStringList*> from;
    bool whole = true;
    for (TTrackColumn column : TrackColumns) {
        from.push_back(&TrackColumn(table, column));
        if (rows > 0)
            from.back()->View(rows - 1);
        whole = whole && from.back()->Count() == rows;
    }
    size_t i = 0;
    for (TTrackColumn column : TrackColumns) {
        TStringList& to = TrackColumn(TrackListHolder, column);
        TStringList& source = *from[i++];
        if (whole) {
            to.MoveStringsFrom(source);
            continue;
        }
        to.BeginUpdate();
        to.Reserve(to.Count() + rows);
        for (int r = 0; r < rows; ++r)
            to.Add(std::string(source.View(r)));
        to.EndUpdate();
    }
    SyncSerials();
    return first;
}

void TTrackModel::DeleteTrack(int row, uint8_t toDeleted) {
    SyncSerials();
    for (TTrackColumn c : TrackColumns)
        TrackColumn(TrackListHolder, c).View(row); // a bad row raises before anything changes

    // The renumbered lists are computed first and swapped in only when complete.
    std::vector<std::vector<std::string>> renumbered(PlaylistTracks.size());
    for (size_t i = 0; i < PlaylistTracks.size(); ++i) {
        for (const std::string& entry : PlaylistTracks[i].Items()) {
            int32_t value;
            if (!TryStrToInt(entry, value))
                renumbered[i].push_back(entry);
            else if (value > row)
                renumbered[i].push_back(std::to_string(value - 1));
            else if (value < row)
                renumbered[i].push_back(entry);
        }
    }
    if (toDeleted == 1)
        for (TTrackColumn c : TrackColumns)
            TrackColumn(DeletedHolder, c)
                .Add(std::string(TrackColumn(TrackListHolder, c).View(row)));
    // FileName goes last: the row count is read from it.
    using enum TTrackColumn;
    for (TTrackColumn c : {UID, Artist, BitRate, Title, Album, Size, Time, FileName})
        TrackColumn(TrackListHolder, c).Delete(row);
    serials_.erase(serials_.begin() + row);
    for (size_t i = 0; i < PlaylistTracks.size(); ++i) {
        TStringList& list = PlaylistTracks[i];
        list.BeginUpdate();
        list.Clear();
        for (auto& e : renumbered[i])
            list.Add(std::move(e));
        list.EndUpdate();
    }
}

void TTrackModel::DeleteTracks(const std::vector<bool>& remove) {
    DeleteTracks(remove, {});
}

void TTrackModel::DeleteTracks(const std::vector<bool>& remove, const std::vector<int>& toDeleted) {
    SyncSerials();
    const int rows = TrackCount();
    // The new number of every row, -1 for a removed one.
    std::vector<int> renumber(static_cast<size_t>(rows));
    int removed = 0;
    for (int r = 0; r < rows; ++r) {
        const bool gone = static_cast<size_t>(r) < remove.size() && remove[static_cast<size_t>(r)];
        renumber[static_cast<size_t>(r)] = gone ? -1 : r - removed;
        removed += gone ? 1 : 0;
    }
    // The table first: a row it refuses to move leaves everything as it was.
    if (!toDeleted.empty())
        MoveTableRows(TrackListHolder, remove, DeletedHolder, toDeleted);
    else if (removed == 0)
        return;
    else
        RemoveTableRows(TrackListHolder, remove);
    for (auto& list : PlaylistTracks) {
        std::vector<std::string> kept;
        kept.reserve(list.Items().size());
        // Whether an entry went or took another number: a list that keeps every entry as it
        // was is left alone.
        bool changed = false;
        for (const std::string& entry : list.Items()) {
            // A row number as the program writes it is read straight; any other text as
            // TryStrToInt reads it.
            int32_t value = CanonicalRow(entry, std::numeric_limits<int32_t>::max());
            if (value < 0 && (!TryStrToInt(entry, value) || value < 0)) {
                kept.push_back(entry);
                continue;
            }
            // Entries past the last row move down by every removed row, as one
            // DeleteTrack per row would move them.
            const int now = value < rows ? renumber[static_cast<size_t>(value)] : value - removed;
            changed = changed || now != value;
            if (now < 0)
                continue;
            if (now == value) {
                kept.push_back(entry);
                continue;
            }
            char digits[16];
            kept.emplace_back(digits, std::to_chars(digits, digits + sizeof digits, now).ptr);
        }
        if (!changed)
            continue;
        list.BeginUpdate();
        list.Clear();
        list.AppendMoved(kept);
        list.EndUpdate();
    }
    std::vector<uint64_t> serials;
    serials.reserve(static_cast<size_t>(rows - removed));
    for (int r = 0; r < rows; ++r)
        if (renumber[static_cast<size_t>(r)] >= 0)
            serials.push_back(serials_[static_cast<size_t>(r)]);
    serials_ = std::move(serials);
}

void TTrackModel::ExchangeTracks(int a, int b) {
    SyncSerials();
    for (TTrackColumn c : TrackColumns)
        TrackColumn(TrackListHolder, c).Exchange(a, b);
    std::swap(serials_.at(static_cast<size_t>(a)), serials_.at(static_cast<size_t>(b)));
}

void TTrackModel::ClearTracks() {
    for (auto* table : {&TrackListHolder, &DeletedHolder})
        for (int i = 0; i < table->MultipleStrings().Count(); ++i)
            table->MultipleStrings().Items(i).Strings().Clear();
    for (auto& list : PlaylistTracks)
        list.Clear();
    serials_.clear();
    ListReadFromDrive = 0;
    CardDatabasePrint = {};
}

uint64_t TTrackModel::RowSerial(int row) {
    SyncSerials();
    return serials_.at(static_cast<size_t>(row));
}

const std::vector<uint64_t>& TTrackModel::RowSerials() {
    SyncSerials();
    return serials_;
}

int TTrackModel::RowOfSerial(uint64_t serial) {
    SyncSerials();
    // Serials are unique: a row that still holds the serial is its row.
    auto holds = [this, serial](int row) {
        return row >= 0 && static_cast<size_t>(row) < serials_.size() &&
               serials_[static_cast<size_t>(row)] == serial;
    };
    if (const auto known = rowOfSerial_.find(serial);
        known != rowOfSerial_.end() && holds(known->second))
        return known->second;
    // A row that is gone costs one walk, as it always did, and leaves the index as it is.
    const auto at = std::find(serials_.begin(), serials_.end(), serial);
    if (at == serials_.end())
        return -1;
    rowOfSerial_.clear();
    rowOfSerial_.reserve(serials_.size());
    for (size_t i = 0; i < serials_.size(); ++i)
        rowOfSerial_.emplace(serials_[i], static_cast<int>(i));
    return static_cast<int>(at - serials_.begin());
}

namespace {

// Entries as texts, each once: the row numbers of the table a bit a row, and every other
// text (a number written otherwise, a row past the table, no number at all) by its text.
// "5" and "05" stay two entries, as any two texts that differ do.
class THeldEntries {
public:
    explicit THeldEntries(int rows) : rows_(static_cast<size_t>(rows), false), count_(rows) {}
    // Whether the text was not held yet.
    bool Insert(std::string_view text) {
        const int row = CanonicalRow(text, count_);
        if (row < 0)
            return others_.insert(std::string(text)).second;
        if (rows_[static_cast<size_t>(row)])
            return false;
        rows_[static_cast<size_t>(row)] = true;
        return true;
    }
    // The same for the text of a row below the table's count, without making the text.
    bool InsertRow(int row) {
        if (rows_[static_cast<size_t>(row)])
            return false;
        rows_[static_cast<size_t>(row)] = true;
        return true;
    }

private:
    std::vector<bool> rows_;
    int count_;
    std::unordered_set<std::string> others_;
};

} // namespace

void TTrackModel::SyncAllMusic() {
    TStringList& master = PlaylistTracks[0];
    const int rows = TrackCount();
    // Entries compare as texts, so "5" and "05" are two entries. A list of many thousand
    // tracks is looked through with a bit per row, not a string per entry.
    THeldEntries held(rows);
    for (int j = 0; j < master.Count(); ++j)
        held.Insert(master.View(j));
    std::vector<std::string> added;
    for (size_t i = 1; i < PlaylistTracks.size(); ++i) {
        const TStringList& list = PlaylistTracks[i];
        const int count = list.Count();
        for (int j = 0; j < count; ++j)
            if (held.Insert(list.View(j)))
                added.emplace_back(list.View(j));
    }
    for (int r = 0; r < rows; ++r)
        if (held.InsertRow(r))
            added.push_back(std::to_string(r));
    // One change for all of them, as the list is told of nothing until the whole is added.
    if (!added.empty())
        master.AppendMoved(added);
}

TDatabaseSnapshot TTrackModel::Snapshot(const TStrings& playlistNames) const {
    TDatabaseSnapshot s;
    // The list's own blocks of text where it keeps them (a card read's), else its texts
    // packed: a string per text would hold a long list twice more.
    const int rows = TrackCount();
    for (TTrackColumn column : TrackColumns) {
        auto& text = s.PackedTracks.Columns[static_cast<size_t>(column)];
        text = TrackColumn(TrackListHolder, column).SharedText();
        if (rows > 0)
            text->View(rows - 1); // a column short of rows raises here, not on the build's worker
    }
    s.PackedTracks.Rows.resize(static_cast<size_t>(rows));
    std::iota(s.PackedTracks.Rows.begin(), s.PackedTracks.Rows.end(), 0);
    s.PlaylistNames = playlistNames.Items();
    // The entries copied from where they lie: Items would first make the live list's every
    // entry a string of its own, for good.
    for (int p = 0; p < playlistNames.Count() && p < MaxPlaylists; ++p) {
        const TStringList& list = PlaylistTracks[static_cast<size_t>(p)];
        std::vector<std::string>& entries = s.PlaylistEntries.emplace_back();
        entries.reserve(static_cast<size_t>(list.Count()));
        for (int j = 0; j < list.Count(); ++j)
            entries.emplace_back(list.View(j));
    }
    s.PhoneDrive = PhoneDrive;
    s.UploadPath = UploadPath;
    return s;
}
