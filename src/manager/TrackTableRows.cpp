#include "TrackTableRows.h"

#include <algorithm>

int AppendTableRow(TBvMultiStringHolder& table, const TTrackRowSnapshot& row) {
    for (TTrackColumn c : TrackColumns)
        TrackColumn(table, c).Add(row.*TrackRowField(c));
    return TrackColumn(table, TTrackColumn::FileName).Count() - 1;
}

TTrackRowSnapshot TableRow(const TBvMultiStringHolder& table, int row) {
    TTrackRowSnapshot r;
    for (TTrackColumn c : TrackColumns)
        r.*TrackRowField(c) = TrackColumn(table, c).Get(row);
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
            texts.push_back(source.Get(row));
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

int AppendTableRow(TPackedTable& table, const TTrackRowSnapshot& row) {
    size_t added = 0;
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
