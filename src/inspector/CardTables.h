// What a read of the phone's database collects: the tracks' eight columns, the playlists'
// names and each playlist's track keys. The texts lie in blocks (TTextColumn), not a
// string per cell: a card of a hundred thousand tracks holds some eight hundred thousand
// of them, and a string and an allocation for each cost more than the read of the file.
#pragma once

#include "BvStringHolder.h"
#include "TextColumn.h"
#include "TrackColumns.h"
#include "iTunesDB.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class TCardTables {
public:
    static constexpr int ColumnCount = static_cast<int>(std::size(TrackColumns));

    int Rows() const { return columns_[0].Count(); }
    // The row's text in the column; valid until the tables next change.
    std::string_view View(int row, TTrackColumn column) const {
        return columns_[static_cast<size_t>(column)].View(row);
    }

    // The playlists read, in order; at most MaxPlaylists.
    int PlaylistCount() const { return static_cast<int>(names_.size()); }
    const std::string& PlaylistName(int playlist) const {
        return names_.at(static_cast<size_t>(playlist));
    }
    // The playlist's track keys, in order.
    int KeyCount(int playlist) const;
    std::string_view Key(int playlist, int index) const;

    // ---- Filling, as the reader reads -------------------------------------------------
    void Clear();
    // Room for this many more rows of about this many characters each, and for this many
    // more keys, so that what the read adds is seldom copied to a larger block.
    void ReserveRows(size_t rows, size_t charsPerRow);
    void ReserveKeys(size_t keys);
    // Appends a row: its texts one after another in `text`, in TrackColumns order, the
    // i-th ending ends[i] characters in.
    void AddRow(std::string_view text, const uint32_t (&ends)[ColumnCount]) {
        for (size_t c = 0, begin = 0; c < ColumnCount; begin = ends[c++])
            columns_[c].Add(text.substr(begin, ends[c] - begin));
    }
    // A playlist with no name yet, whose keys the next AddKey calls add.
    void AddPlaylist();
    void SetPlaylistName(int playlist, std::string name);
    void AddKey(std::string_view key) { keys_.Add(key); }
    // Forgets the last playlist, its keys with it.
    void DropLastPlaylist();

    // ---- Handing over -----------------------------------------------------------------
    // The tables as string lists: the reader's table (see MakeTempStringHolder) and the
    // key lists, both emptied first. Each list takes a column's texts as one block of text
    // (TStrings::AppendText), not a string per cell. The tables are emptied once copied.
    void MoveTo(TBvMultiStringHolder& temp, TPlaylistLists& uids);
    // One column's texts as strings of their own.
    std::vector<std::string> ColumnStrings(TTrackColumn column) const;
    // The texts column by column, each column a block of its own: a copy.
    std::array<TTextColumn, ColumnCount> Columns() const { return columns_; }

private:
    // Each column's texts in a block of its own, as the track list keeps them, so that
    // handing them over moves them rather than copying the whole table once more.
    std::array<TTextColumn, ColumnCount> columns_;
    std::vector<std::string> names_;
    TTextColumn keys_;           // every playlist's keys, one playlist after the other
    std::vector<int> firstKeys_; // where each playlist's keys start among keys_
};
