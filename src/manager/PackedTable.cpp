/*
 * Implements the packed table's name lookup and its whole-row operations, each of which walks
 * every column in TrackColumns order so that all columns keep one length and row index. Row count
 * and the new row's index are read from a single column, which stands for all of them.
 */
#include "PackedTable.h"

TTextColumn& TPackedTable::StringsByName(std::string_view name) {
    for (TTrackColumn column : TrackColumns)
        if (CompareText(TrackColumnName(column), name) == 0)
            return Column(column);
    // Reached only after no column's name matched.
    throw EBvMultiStringHolderException(
        Format("No item found with name \"%s\"", {std::string(name)}));
}

const TTextColumn& TPackedTable::StringsByName(std::string_view name) const {
    // The const lookup reuses the non-const search, which changes nothing in the table.
    return const_cast<TPackedTable*>(this)->StringsByName(name);
}

// ---- Whole rows -------------------------------------------------------------------------

int AppendTableRow(TPackedTable& table, const TTrackRowSnapshot& row) {
    size_t added = 0;
    // Should the third column throw, added is 2, so the first two columns each drop their last
    // entry before the rethrow.
    try {
        for (TTrackColumn c : TrackColumns) {
            TrackColumn(table, c).Add(row.*TrackRowField(c));
            ++added;
        }
    } catch (...) {
        // A column too full for the row: the columns that took it give it back, so that
        // they never differ in length.
        for (size_t i = 0; i < added; ++i) {
            TTextColumn& column = TrackColumn(table, TrackColumns[i]);
            column.Delete(column.Count() - 1);
        }
        throw;
    }
    // With equal lengths, the new row's index is any column's count minus one.
    return TrackColumn(table, TTrackColumn::FileName).Count() - 1;
}

TTrackRowSnapshot TableRow(const TPackedTable& table, int row) {
    TTrackRowSnapshot r;
    for (TTrackColumn c : TrackColumns)
        r.*TrackRowField(c) = TrackColumn(table, c).Get(row);
    return r;
}

void RemoveTableRows(TPackedTable& table, const std::vector<bool>& remove) {
    for (TTrackColumn c : TrackColumns)
        TrackColumn(table, c).Remove(remove);
}

void ClearTable(TPackedTable& table) {
    for (TTrackColumn c : TrackColumns)
        TrackColumn(table, c).Clear();
}

int TableRowCount(const TPackedTable& table) {
    return TrackColumn(table, TTrackColumn::Time).Count();
}

void PermuteTableRows(TPackedTable& table, const std::vector<int>& order) {
    for (TTrackColumn c : TrackColumns)
        TrackColumn(table, c).Permute(order);
}
