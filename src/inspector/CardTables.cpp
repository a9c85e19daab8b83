/*
 * Holds what a read collects: each track column as one text block, the playlist names, and all
 * playlists' keys in the single block keys_, with firstKeys_ marking where each playlist's keys
 * begin. A playlist's keys run to the next playlist's start, or to the end of keys_ for the last
 * one, so AddKey calls belong to the playlist added most recently. MoveTo hands everything to
 * string lists and leaves the tables empty.
 */
#include "CardTables.h"

#include "DatabaseReader.h"

#include <algorithm>
#include <limits>

int TCardTables::KeyCount(int playlist) const {
    // As a size_t, a negative playlist becomes a huge index, so the one comparison rejects both
    // negative and too-large values.
    const auto p = static_cast<size_t>(playlist);
    if (p >= firstKeys_.size())
        throw EListError(Format("List index out of bounds (%d)", {playlist}));
    // With firstKeys_ {0, 3} and 5 keys, playlist 0 has 3 keys and playlist 1 has 2.
    const int end = p + 1 < firstKeys_.size() ? firstKeys_[p + 1] : keys_.Count();
    return end - firstKeys_[p];
}

std::string_view TCardTables::Key(int playlist, int index) const {
    if (index < 0 || index >= KeyCount(playlist))
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return keys_.View(firstKeys_[static_cast<size_t>(playlist)] + index);
}

void TCardTables::Clear() {
    for (TTextColumn& column : columns_)
        column.Clear();
    names_.clear();
    keys_.Clear();
    firstKeys_.clear();
}

void TCardTables::ReserveRows(size_t rows, size_t charsPerRow) {
    // The characters of a row shared out as rows mostly have them: the path and the three
    // tags take nearly all, the numbers a few each.
    constexpr size_t NumberChars = 8;
    // With 100 characters per row, the four number columns take 32, leaving (100 - 32) / 4 = 17
    // for each text column; rows of 32 characters or fewer reserve none for text.
    const size_t tagChars = charsPerRow > 4 * NumberChars ? (charsPerRow - 4 * NumberChars) / 4 : 0;
    for (TTrackColumn column : TrackColumns) {
        using enum TTrackColumn;
        const bool text = column == Artist || column == Title || column == Album ||
                          column == FileName;
        columns_[static_cast<size_t>(column)].ReserveMore(rows, rows * (text ? tagChars : NumberChars));
    }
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
    // Deletes from the end down to the playlist's first key, so earlier playlists keep theirs.
    while (keys_.Count() > first)
        keys_.Delete(keys_.Count() - 1);
    names_.pop_back();
    firstKeys_.pop_back();
}

std::vector<std::string> TCardTables::ColumnStrings(TTrackColumn column) const {
    return columns_[static_cast<size_t>(column)].Items();
}

void TCardTables::MoveTo(TBvMultiStringHolder& temp, TPlaylistLists& uids) {
    for (TTrackColumn column : TrackColumns) {
        TStringList& list = TrackColumn(temp, column);
        list.Clear();
        TTextColumn& texts = columns_[static_cast<size_t>(column)];
        // Room left over from the estimate of the read goes back before the list keeps
        // the block for good.
        texts.ShrinkToFit();
        list.AppendText(std::move(texts));
        texts.Clear();
    }
    TStringList& names = temp.StringsByName(PlaylistNamesColumn);
    names.Clear();
    std::vector<std::string> playlists = std::move(names_);
    names.AppendMoved(playlists);
    for (size_t p = 0; p < uids.size(); ++p) {
        uids[p].Clear();
        // Lists beyond the playlists read stay emptied.
        if (p >= firstKeys_.size())
            continue;
        const int count = KeyCount(static_cast<int>(p));
        const int first = firstKeys_[p];
        TTextColumn keys;
        // The key texts' exact character count is their start offsets' difference.
        keys.Reserve(count, keys_.Start(first + count) - keys_.Start(first));
        for (int k = first; k < first + count; ++k)
            keys.Add(keys_.View(k));
        uids[p].AppendText(std::move(keys));
    }
    // Clearing here also empties keys_ and firstKeys_, which were only copied from.
    Clear();
}
