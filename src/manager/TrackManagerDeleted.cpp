// The deleted-tracks list: its view and the restore and delete commands.
#include "TrackManager.h"

#include "TrackModel.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace {

// The deleted rows the selected lines show, in line order, each once.
std::vector<int> SelectedRows(const TListView& view, int rowCount) {
    std::vector<int> rows;
    std::vector<bool> seen(static_cast<size_t>(rowCount), false);
    for (int line : view.SelectedLines()) {
        const int row = view.Lines.Row(static_cast<size_t>(line));
        if (row < 0 || row >= rowCount || seen[static_cast<size_t>(row)])
            continue;
        seen[static_cast<size_t>(row)] = true;
        rows.push_back(row);
    }
    return rows;
}

// Removes the rows together, so that no removal shifts a row still to be removed.
void RemoveRows(TBvMultiStringHolder& table, const std::vector<int>& rows) {
    std::vector<bool> remove(static_cast<size_t>(TableRowCount(table)), false);
    for (int row : rows)
        remove[static_cast<size_t>(row)] = true;
    RemoveTableRows(table, remove);
}

} // namespace

namespace {

// Adds the lines of the deleted rows [from, to) to `lines`; a row that cannot be shown has
// no line. The template is read once and each value in place, as the track view does, and
// the texts go straight into the lines' block.
void AddDeletedLines(const TBvMultiStringHolder& table, const std::string& displayTemplate,
                     int from, int to, TViewLines& lines) {
    const TDisplayTemplate shown(displayTemplate, "");
    std::array<const TStringList*, std::size(TrackColumns)> columns{};
    for (TTrackColumn column : TrackColumns)
        columns[static_cast<size_t>(column)] = &TrackColumn(table, column);
    int r = from;
    const TDisplayTemplate::TFieldReader field = [&](TTrackColumn column) {
        return columns[static_cast<size_t>(column)]->View(r);
    };
    for (; r < to; ++r) {
        try {
            lines.Add(shown.ExpandView(field), r, r);
        } catch (const Exception&) {
            // A row that cannot be shown has no line; the view is not emptied.
        }
    }
}

} // namespace

void TTrackManager::RefreshDeletedList() {
    // Every line is made here: lines still being made in pieces are among them.
    EndDeletedFill();
    const int rows = TableRowCount(Model.DeletedHolder);
    TViewLines lines;
    lines.Reserve(static_cast<size_t>(rows), 0);
    AddDeletedLines(Model.DeletedHolder, Options.comboShowTracksAs, 0, rows, lines);
    lines.ShrinkToFit();
    deletedShown_ = {Options.comboShowTracksAs, rows, DeletedList.Generation};
    // Every refresh of the track view comes here; a list that did not change is not shown
    // again, which for a long list of wrapped lines costs a measure of every line.
    const auto same = [](const TViewLineRef& a, const TViewLineRef& b) {
        return a.Row == b.Row && a.Entry == b.Entry && a.Text == b.Text;
    };
    if (std::equal(lines.begin(), lines.end(), DeletedList.Lines.begin(), DeletedList.Lines.end(),
                   same))
        return;
    DeletedList.SetLines(std::move(lines), true);
    deletedShown_.Generation = DeletedList.Generation;
    NotifyView(TViewId::DeletedList);
}

struct TTrackManager::TDeletedFill {
    TMainThreadTimer Timer;
};

void TTrackManager::DeletedRowsAppended(int from) {
    const int rows = TableRowCount(Model.DeletedHolder);
    // Only lines made from the rows before `from` (or from fewer, while the rest are still
    // being made in pieces), by the template still chosen and not replaced since, take the
    // new rows' lines after them; any other list is made anew.
    const bool pending = deletedFill_ && deletedShown_.Rows <= from;
    if ((deletedShown_.Rows != from && !pending) ||
        deletedShown_.Generation != DeletedList.Generation ||
        deletedShown_.Template != Options.comboShowTracksAs || rows < from) {
        RefreshDeletedList();
        return;
    }
    if (deletedFill_)
        return; // the fill goes on to the new rows too
    if (rows - from < std::max(DeletedPieceRows, 1)) {
        AppendDeletedLines(rows);
        return;
    }
    auto fill = std::make_shared<TDeletedFill>();
    fill->Timer.SetInterval(1);
    fill->Timer.SetOnTimer([this] { DeletedFillPiece(); });
    fill->Timer.SetEnabled(true);
    deletedFill_ = std::move(fill);
}

void TTrackManager::AppendDeletedLines(int to) {
    const int from = deletedShown_.Rows;
    if (to <= from)
        return;
    const int before = DeletedList.Count();
    AddDeletedLines(Model.DeletedHolder, Options.comboShowTracksAs, from, to, DeletedList.Lines);
    deletedShown_.Rows = to;
    if (DeletedList.Count() == before)
        return;
    DeletedList.LinesAppended(before);
    deletedShown_.Generation = DeletedList.Generation;
    NotifyView(TViewId::DeletedList);
}

void TTrackManager::DeletedFillPiece() {
    if (!deletedFill_)
        return;
    const int rows = TableRowCount(Model.DeletedHolder);
    if (deletedShown_.Generation != DeletedList.Generation ||
        deletedShown_.Template != Options.comboShowTracksAs || rows < deletedShown_.Rows) {
        // The list or its rows changed otherwise since: it is made anew, whole.
        RefreshDeletedList();
        return;
    }
    // A short piece: the turn stays well within what a person notices, however loaded the
    // machine.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(std::min(PieceMs(), 4));
    constexpr int Slice = 1024;
    const int before = DeletedList.Count();
    int to = deletedShown_.Rows;
    while (to < rows) {
        const int next = std::min(rows, to + Slice);
        AddDeletedLines(Model.DeletedHolder, Options.comboShowTracksAs, to, next,
                        DeletedList.Lines);
        to = next;
        if (std::chrono::steady_clock::now() >= until)
            break;
    }
    deletedShown_.Rows = to;
    if (DeletedList.Count() != before) {
        DeletedList.LinesAppended(before);
        deletedShown_.Generation = DeletedList.Generation;
        NotifyView(TViewId::DeletedList);
    }
    if (to >= rows)
        EndDeletedFill();
}

void TTrackManager::EndDeletedFill() {
    std::shared_ptr<TDeletedFill> fill = std::move(deletedFill_);
    if (!fill)
        return;
    fill->Timer.SetEnabled(false);
    // The timer goes on the next pump, not inside its own tick.
    Queue([fill] {});
}

void TTrackManager::BvGroupDeletedExpanded() {
    BV_ASSERT_GUI_THREAD();
    RefreshDeletedList();
}

void TTrackManager::MenuItem1Click() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    const std::vector<int> rows = SelectedRows(DeletedList, TableRowCount(Model.DeletedHolder));
    if (!rows.empty()) {
        // Every row is read before any is removed, so each line restores the row it shows.
        std::vector<TTrackRowSnapshot> restored;
        restored.reserve(rows.size());
        for (int row : rows)
            restored.push_back(TableRow(Model.DeletedHolder, row));
        for (const TTrackRowSnapshot& r : restored)
            Model.AppendTrack(r);
        RemoveRows(Model.DeletedHolder, rows);
    }
    Model.SyncAllMusic();
    RefreshTrackView();
}

void TTrackManager::Delete1Click() {
    BV_ASSERT_GUI_THREAD();
    const std::vector<int> rows = SelectedRows(DeletedList, TableRowCount(Model.DeletedHolder));
    RemoveRows(Model.DeletedHolder, rows);
    RefreshDeletedList();
}

void TTrackManager::Clear4Click() {
    BV_ASSERT_GUI_THREAD();
    ClearTable(Model.DeletedHolder);
    RefreshDeletedList();
}
