#include "CardTables.h"

#include "DatabaseReader.h"

#include <algorithm>
#include <limits>

int TCardTables::KeyCount(int playlist) const {
    const auto p = static_cast<size_t>(playlist);
    if (p >= firstKeys_.size())
        throw EListError(Format("List index out of bounds (%d)", {playlist}));
    const int end = p + 1 < firstKeys_.size() ? firstKeys_[p + 1] : keys_.Count();
    return end - firstKeys_[p];
}

std::string_view TCardTables::Key(int playlist, int index) const {
    if (index < 0 || index >= KeyCount(playlist))
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return keys_.View(firstKeys_[static_cast<size_t>(playlist)] + index);
}

void TCardTables::Clear() {
    cells_.Clear();
    names_.clear();
    keys_.Clear();
    firstKeys_.clear();
}

void TCardTables::ReserveRows(size_t rows, size_t charsPerRow) {
    cells_.ReserveMore(rows * ColumnCount, rows * charsPerRow);
}

void TCardTables::ReserveKeys(size_t keys) {
    // A key is a track's number: ten digits at most, and most have fewer than seven.
    keys_.ReserveMore(keys, keys * 7);
}

void TCardTables::AddPlaylist() {
    names_.emplace_back();
    firstKeys_.push_back(keys_.Count());
}

void TCardTables::SetPlaylistName(int playlist, std::string name) {
    names_.at(static_cast<size_t>(playlist)) = std::move(name);
}

void TCardTables::DropLastPlaylist() {
    if (names_.empty())
        return;
    const int first = firstKeys_.back();
    while (keys_.Count() > first)
        keys_.Delete(keys_.Count() - 1);
    names_.pop_back();
    firstKeys_.pop_back();
}

std::vector<std::string> TCardTables::ColumnStrings(TTrackColumn column) const {
    std::vector<std::string> texts;
    const int rows = Rows();
    texts.reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        texts.emplace_back(View(r, column));
    return texts;
}

std::array<TTextColumn, TCardTables::ColumnCount> TCardTables::Columns() const {
    // Each column sized first, so that its texts are copied once into a block of their own
    // and none grows on the way.
    const int rows = Rows();
    std::array<size_t, ColumnCount> bytes{};
    for (int r = 0, cell = 0; r < rows; ++r)
        for (size_t c = 0; c < ColumnCount; ++c, ++cell)
            bytes[c] += cells_.Start(cell + 1) - cells_.Start(cell);
    std::array<TTextColumn, ColumnCount> columns;
    for (size_t c = 0; c < ColumnCount; ++c)
        columns[c].Reserve(rows, bytes[c]);
    const std::string_view chars = cells_.Chars();
    for (int r = 0, cell = 0; r < rows; ++r)
        for (size_t c = 0; c < ColumnCount; ++c, ++cell) {
            const size_t begin = cells_.Start(cell);
            columns[c].Add(chars.substr(begin, cells_.Start(cell + 1) - begin));
        }
    return columns;
}

void TCardTables::MoveTo(TBvMultiStringHolder& temp, TPlaylistLists& uids) {
    std::array<TTextColumn, ColumnCount> columns = Columns();
    cells_.Clear();
    for (TTrackColumn column : TrackColumns) {
        TStringList& list = TrackColumn(temp, column);
        list.Clear();
        list.AppendText(std::move(columns[static_cast<size_t>(column)]));
    }
    TStringList& names = temp.StringsByName(PlaylistNamesColumn);
    names.Clear();
    std::vector<std::string> playlists = std::move(names_);
    names.AppendMoved(playlists);
    for (size_t p = 0; p < uids.size(); ++p) {
        uids[p].Clear();
        if (p >= firstKeys_.size())
            continue;
        const int count = KeyCount(static_cast<int>(p));
        const int first = firstKeys_[p];
        TTextColumn keys;
        keys.Reserve(count, keys_.Start(first + count) - keys_.Start(first));
        for (int k = first; k < first + count; ++k)
            keys.Add(keys_.View(k));
        uids[p].AppendText(std::move(keys));
    }
    Clear();
}
