// The track view: filling it from the shown playlist, selection and removal.
#include "TrackManager.h"

#include "PhoneCard.h"
#include "RtFileUtils.h"
#include "ScopeExit.h"
#include "TrackManagerRuns.h"
#include "TrackModel.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <optional>

namespace {

// Calls `add(text, entry, row, serial)` for each line of the playlist's entries [from, to).
// The template is read once and each value in place, so a long list costs a line's text a
// line; the text is valid until the next call.
template <typename TAdd>
void ForEachPlaylistLine(TTrackManager& m, int index, int from, int to, TAdd&& add) {
    if (index < 0 || index >= MaxPlaylists)
        return;
    const TStringList& entries = m.Model.PlaylistTracks[static_cast<size_t>(index)];
    const TDisplayTemplate shown(m.Options.comboShowTracksAs, " " + m.Options.Label10);
    std::array<const TStringList*, std::size(TrackColumns)> columns{};
    for (TTrackColumn column : TrackColumns)
        columns[static_cast<size_t>(column)] = &TrackColumn(m.Model.TrackListHolder, column);
    int row = 0;
    const TDisplayTemplate::TFieldReader field = [&](TTrackColumn column) {
        return columns[static_cast<size_t>(column)]->View(row);
    };
    const std::vector<uint64_t>& serials = m.Model.RowSerials();
    const int tracks = static_cast<int>(serials.size());
    to = std::min(to, entries.Count());
    for (int k = std::max(from, 0); k < to; ++k) {
        try {
            row = StrToInt(entries[k]);
            if (row < 0 || row >= tracks)
                continue;
            add(shown.ExpandView(field), k, row, serials[static_cast<size_t>(row)]);
        } catch (const Exception&) {
            // A row that cannot be shown has no line; the others keep their rows.
        }
    }
}

} // namespace

// The track view's lines, made as they are read from the tracks they show with the display
// template of the moment: the view keeps rows and serials, not a second copy of the list's
// text. Read on the GUI thread only.
class TTrackManager::TTrackLineSource final : public TViewLineSource {
public:
    explicit TTrackLineSource(TTrackManager& m) : m_(&m) {}
    // The manager goes: its lines show nothing from here on.
    void Forget() { m_ = nullptr; }

    std::string_view Text(int row, uint64_t serial) const override {
        if (!m_)
            return {};
        TTrackModel& model = m_->Model;
        const std::vector<uint64_t>& serials = model.RowSerials();
        // A line names its track by serial: a row that moved since is found again.
        if (row < 0 || static_cast<size_t>(row) >= serials.size() ||
            serials[static_cast<size_t>(row)] != serial)
            row = serial != 0 ? model.RowOfSerial(serial) : -1;
        if (row < 0)
            return {};
        const TOptions& options = m_->Options;
        if (!shown_ || template_ != options.comboShowTracksAs || label_ != options.Label10) {
            template_ = options.comboShowTracksAs;
            label_ = options.Label10;
            shown_.emplace(template_, " " + label_);
        }
        const auto* const holder = &model.TrackListHolder;
        const TDisplayTemplate::TFieldReader field = [holder, row](TTrackColumn column) {
            return TrackColumn(*holder, column).View(row);
        };
        try {
            return shown_->ExpandView(field);
        } catch (const Exception&) {
            // A row that cannot be shown had no line when the lines were made.
            return {};
        }
    }

private:
    TTrackManager* m_;
    mutable std::string template_;
    mutable std::string label_;
    mutable std::optional<TDisplayTemplate> shown_;
};

std::shared_ptr<const TViewLineSource> TTrackManager::TrackLines() {
    if (!trackLines_)
        trackLines_ = std::make_shared<TTrackLineSource>(*this);
    return trackLines_;
}

void TTrackManager::ForgetLineSources() {
    if (trackLines_)
        trackLines_->Forget();
}

void TTrackManager::AppendPlaylistLines(int index, int from, int to, TViewLines& lines) {
    // Each line's text is made to see that its track can be shown; the lines keep none.
    ForEachPlaylistLine(*this, index, from, to,
                        [&](std::string_view text, int entry, int row, uint64_t serial) {
                            lines.Add(text, entry, row, serial);
                        });
}

void TTrackManager::ShowPlaylist(int index) {
    // Each line's text is made to see that its track can be shown; the lines keep none.
    TViewLines lines;
    lines.DrawFrom(TrackLines());
    if (index >= 0 && index < MaxPlaylists) {
        const int count = Model.PlaylistTracks[static_cast<size_t>(index)].Count();
        lines.Reserve(static_cast<size_t>(count), 0);
    }
    ForEachPlaylistLine(*this, index, 0, std::numeric_limits<int>::max(),
                        [&](std::string_view text, int entry, int row, uint64_t serial) {
                            lines.Add(text, entry, row, serial);
                        });
    lines.ShrinkToFit();
    // Showing the same playlist again keeps the selection, focus and scroll position
    // of the tracks that are still there; another playlist starts afresh.
    BvPlaylist.SetLines(std::move(lines), index == BvPlaylistShows);
    BvPlaylistShows = index;
    NotifyView(TViewId::TrackView);
}

bool TTrackManager::ShowsTheTracks(const TListView& view) {
    const std::vector<uint64_t>& serials = Model.RowSerials();
    for (size_t i = 0; i < view.Lines.size(); ++i) {
        const int row = view.Lines.Row(i);
        if (row < 0 || static_cast<size_t>(row) >= serials.size() ||
            serials[static_cast<size_t>(row)] != view.Lines.Serial(i))
            return false;
    }
    return true;
}

bool TTrackManager::ShowsPlaylistWhole(int index, const std::vector<int>* rows) {
    if (index < 0 || index >= MaxPlaylists || index != BvPlaylistShows || viewFill_)
        return false;
    const TStringList& entries = Model.PlaylistTracks[static_cast<size_t>(index)];
    const TViewLines& lines = BvPlaylist.Lines;
    if (lines.size() != static_cast<size_t>(entries.Count()) ||
        (rows && rows->size() != lines.size()))
        return false;
    const std::vector<uint64_t>& serials = Model.RowSerials();
    for (size_t i = 0; i < lines.size(); ++i) {
        int32_t row = -1;
        if (rows)
            row = (*rows)[i];
        else if (!TryStrToInt(entries.View(static_cast<int>(i)), row))
            return false;
        if (lines.Entry(i) != static_cast<int>(i) || row != lines.Row(i) ||
            row < 0 || static_cast<size_t>(row) >= serials.size() ||
            serials[static_cast<size_t>(row)] != lines.Serial(i))
            return false;
    }
    return true;
}

void TTrackManager::ShowReorderedPlaylist(const std::vector<int>& order) {
    BvPlaylist.ReorderEntries(order);
    NotifyView(TViewId::TrackView);
    RefreshDeletedList();
    FollowTagEditorRow();
}

void TTrackManager::FollowTagEditorRow() {
    // The tag editor follows its row; once the row is gone it edits nothing.
    if (TagEditor.RowSerial != 0) {
        const int row = Model.RowOfSerial(TagEditor.RowSerial);
        if (row < 0) {
            const bool expanded = TagEditor.Expanded;
            TagEditor = {};
            TagEditor.Expanded = expanded;
        } else {
            TagEditor.lbUID = IntToStr(row);
        }
        NotifyView(TViewId::TagEditor);
    }
}

void TTrackManager::RefreshTrackView() {
    ShowPlaylist(ListBoxPlayLists.ItemIndex);
    RefreshDeletedList();
    FollowTagEditorRow();
}

// ---- The refresh in pieces -------------------------------------------------------------

struct TTrackManager::TViewFill {
    int Playlist = -1;
    int Next = 0;
    // The view's lines when the fill began: a refresh that came between shows newer ones.
    uint64_t Generation = 0;
    TViewLines Lines;
    bool Reserved = false;
    bool Built = false;
    std::function<void()> Done;
    TMainThreadTimer Timer;
};

void TTrackManager::RefreshTrackViewInPieces(std::function<void()> done) {
    BV_ASSERT_GUI_THREAD();
    // One fill at a time: one that still runs ends here, its lines left to this one.
    if (viewFill_)
        EndViewFill();
    auto fill = std::make_shared<TViewFill>();
    fill->Playlist = ListBoxPlayLists.ItemIndex;
    fill->Generation = BvPlaylist.Generation;
    fill->Done = std::move(done);
    fill->Lines.DrawFrom(TrackLines());
    viewFill_ = fill;
    // A timer's tick runs one piece per turn of the event loop, as the add's pieces do.
    fill->Timer.SetInterval(1);
    fill->Timer.SetOnTimer([this] { ViewFillPiece(); });
    fill->Timer.SetEnabled(true);
}

void TTrackManager::ViewFillPiece() {
    std::shared_ptr<TViewFill> fill = viewFill_;
    if (!fill)
        return;
    // The fill ends however its last piece ends.
    bool ended = false;
    TScopeExit end([this, &ended] {
        if (ended)
            EndViewFill();
    });
    if (BvPlaylist.Generation != fill->Generation || ListBoxPlayLists.ItemIndex != fill->Playlist) {
        // A refresh or another playlist came between: the view shows newer lines than these.
        ended = true;
        RefreshDeletedList();
        FollowTagEditorRow();
        return;
    }
    if (!fill->Built) {
        const int count = fill->Playlist >= 0 && fill->Playlist < MaxPlaylists
                              ? Model.PlaylistTracks[static_cast<size_t>(fill->Playlist)].Count()
                              : 0;
        if (!fill->Reserved)
            fill->Lines.Reserve(static_cast<size_t>(count), 0);
        fill->Reserved = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(PieceMs());
        constexpr int Slice = 512;
        while (fill->Next < count && std::chrono::steady_clock::now() < until) {
            const int to = std::min(count, fill->Next + Slice);
            AppendPlaylistLines(fill->Playlist, fill->Next, to, fill->Lines);
            fill->Next = to;
        }
        // The made lines are shown on a turn of their own.
        fill->Built = fill->Next >= count;
        if (fill->Built)
            fill->Lines.ShrinkToFit();
        return;
    }
    ended = true;
    fill->Lines.ShrinkToFit();
    BvPlaylist.SetLines(std::move(fill->Lines), fill->Playlist == BvPlaylistShows);
    BvPlaylistShows = fill->Playlist;
    NotifyView(TViewId::TrackView);
    RefreshDeletedList();
    FollowTagEditorRow();
}

void TTrackManager::EndViewFill() {
    std::shared_ptr<TViewFill> fill = std::move(viewFill_);
    if (!fill)
        return;
    fill->Timer.SetEnabled(false);
    // The timer goes on the next pump, not inside its own tick.
    Queue([fill] {});
    if (fill->Done)
        fill->Done();
}

std::vector<int> TTrackManager::SelectedEntries() const {
    std::vector<int> entries;
    for (int line : BvPlaylist.Selected)
        if (line >= 0 && line < BvPlaylist.Count())
            entries.push_back(BvPlaylist.Lines.Entry(static_cast<size_t>(line)));
    return entries;
}

void TTrackManager::btnRemoveClick() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    const int shown = SelectedPlaylist();
    if (shown < 0 || shown >= MaxPlaylists)
        return;
    if (shown > 0) {
        // A user playlist only loses its entries, all in one pass.
        TStringList& list = Model.PlaylistTracks[static_cast<size_t>(shown)];
        std::vector<bool> drop(static_cast<size_t>(list.Count()), false);
        bool any = false;
        for (int entry : SelectedEntries()) {
            if (entry >= 0 && entry < list.Count()) {
                drop[static_cast<size_t>(entry)] = true;
                any = true;
            }
        }
        if (any) {
            std::vector<std::string> kept;
            kept.reserve(drop.size());
            for (int k = 0; k < list.Count(); ++k)
                if (!drop[static_cast<size_t>(k)])
                    kept.push_back(list[k]);
            list.BeginUpdate();
            list.Clear();
            for (std::string& e : kept)
                list.Add(std::move(e));
            list.EndUpdate();
        }
        ShowPlaylist(shown);
        return;
    }

    // The rows of the selected lines, each once, in line order; each line names the
    // row it really shows.
    // Only a file on the card is ever deleted, so only such a name is kept (CardFile, an
    // index into cardFiles; -1 for a file elsewhere).
    struct TDoomed {
        int Row;
        int CardFile;
    };
    std::vector<TDoomed> doomed;
    std::vector<std::string> cardFiles;
    const TPhoneCard card(Model.PhoneDrive);
    const int rows = Model.TrackCount();
    std::vector<bool> remove(static_cast<size_t>(rows), false);
    const TStringList& fileNames = TrackColumn(Model.TrackListHolder, TTrackColumn::FileName);
    for (int line : BvPlaylist.SelectedLines()) {
        if (line < 0 || line >= BvPlaylist.Count())
            continue;
        const int row = BvPlaylist.Lines.Row(static_cast<size_t>(line));
        if (row < 0 || row >= rows || remove[static_cast<size_t>(row)])
            continue;
        remove[static_cast<size_t>(row)] = true;
        const std::string_view fileName = fileNames.View(row);
        int cardFile = -1;
        if (card.Holds(fileName)) {
            cardFile = static_cast<int>(cardFiles.size());
            cardFiles.emplace_back(fileName);
        }
        doomed.push_back({row, cardFile});
    }
    const bool anyOnCard = !cardFiles.empty();
    if (doomed.empty())
        return;

    TQuestionResult answer = TQuestionResult::No;
    if (anyOnCard) {
        answer = ui_.AskYesNoCancel(Messages.Text(MessageName::DoYouWantToDelete1) + "\r" +
                                    Messages.Text(MessageName::DoYouWantToDelete2) + "\r" +
                                    Messages.Text(MessageName::DoYouWantToDelete3));
        if (answer == TQuestionResult::Cancel)
            return;
    }
    std::vector<std::string> notDeleted;
    std::vector<bool> keepInDeletedList(doomed.size(), answer != TQuestionResult::Yes);
    if (answer == TQuestionResult::Yes) {
        for (size_t i = 0; i < doomed.size(); ++i) {
            if (doomed[i].CardFile < 0)
                continue;
            // A card file that stays keeps its track in the deleted list, so
            // nothing on the card is left without a trace.
            const std::string& fileName = cardFiles[static_cast<size_t>(doomed[i].CardFile)];
            if (!card.DeleteFile(fileName)) {
                notDeleted.push_back(fileName);
                keepInDeletedList[i] = true;
            }
        }
    }
    // The deleted list takes the rows from the last line up, as removing them one by
    // one from the bottom would; every row goes in one pass over the table and the
    // playlists, its values moved, so removing many rows costs no more than reading them.
    std::vector<int> toDeletedList;
    toDeletedList.reserve(doomed.size());
    for (size_t i = doomed.size(); i-- > 0;)
        if (keepInDeletedList[i])
            toDeletedList.push_back(doomed[i].Row);
    const int deletedBefore = TableRowCount(Model.DeletedHolder);
    // The view's lines that stay are what a refresh would make of them, so they are kept as
    // they are, renumbered, rather than made anew - while the view shows this list, whole,
    // and every line the track it names.
    const bool keepLines = BvPlaylistShows == shown && !viewFill_ && ShowsTheTracks(BvPlaylist);
    Model.DeleteTracks(remove, toDeletedList);
    // The master list is the one shown: it shows the same lines less the removed ones,
    // keeping what stays selected and focused. The deleted list only grew: its new lines
    // join the old ones.
    if (keepLines) {
        std::vector<int> rowNow(remove.size());
        int gone = 0;
        for (size_t r = 0; r < remove.size(); ++r) {
            rowNow[r] = remove[r] ? -1 : static_cast<int>(r) - gone;
            gone += remove[r] ? 1 : 0;
        }
        BvPlaylist.DropRows(rowNow);
        NotifyView(TViewId::TrackView);
    } else {
        ShowPlaylist(ListBoxPlayLists.ItemIndex);
    }
    DeletedRowsAppended(deletedBefore);
    FollowTagEditorRow();
    if (!notDeleted.empty()) {
        std::string text = Messages.Text(MessageName::FilesNotDeleted);
        for (const std::string& f : notDeleted)
            text += "\r\n" + f;
        ui_.ShowWarning(text);
    }
}

void TTrackManager::Selectall1Click() {
    BV_ASSERT_GUI_THREAD();
    BvPlaylist.SelectAll();
    NotifyView(TViewId::TrackView);
}

void TTrackManager::Inverseselection1Click() {
    BV_ASSERT_GUI_THREAD();
    BvPlaylist.InvertSelection();
    NotifyView(TViewId::TrackView);
}

void TTrackManager::Selectnone1Click() {
    BV_ASSERT_GUI_THREAD();
    BvPlaylist.SelectNone();
    // The lines stay as they are: only the choice is shown again.
    NotifyView(TViewId::TrackView);
}

void TTrackManager::BvPlaylistGLKeyDown(uint16_t key, TKeyShift shift) {
    BV_ASSERT_GUI_THREAD();
    const bool onlyCtrl = shift.Ctrl && !shift.Shift && !shift.Alt;
    if (key == KeyDelete)
        btnRemoveClick();
    else if (key == KeyUp && onlyCtrl)
        MoveUp2Click();
    else if (key == KeyDown && onlyCtrl)
        MoveDown2Click();
}
