// The media library: adding files and folders, dead links, clearing, copying to
// the track list, its list view and the search box.
#include "TrackManager.h"

#include "AudioKind.h"
#include "FileExistsCache.h"
#include "Files.h"
#include "RtFileUtils.h"
#include "ScopeExit.h"
#include "TextCodec.h"
#include "TrackManagerRuns.h"
#include "TrackModel.h"
#include "iTunesDB.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <thread>
#include <unordered_set>
#include <utility>

namespace {

constexpr std::string_view MediaFilter = "Media files (*.mp3;*.m4a)|*.mp3;*.m4a";

// Adds the music files among the paths to the library; a file that fails is
// skipped and named once at the end, so one bad file never stops the rest.
void AddFilesToMediaDB(TTrackManager& m, const std::vector<std::string>& paths) {
    std::vector<std::string> failed;
    for (const std::string& path : paths) {
        const TAudioKind kind = AudioKindOf(path);
        int row = 0;
        if (kind == TAudioKind::Mp3)
            row = m.AddMp3ToMediaDB(path);
        else if (kind == TAudioKind::M4a)
            row = m.AddM4aToMediaDB(path);
        if (row < 0)
            failed.push_back(path);
    }
    m.RefreshMediaDBList();
    m.ShowAddFailures(failed);
}

// The first line at or after `from` whose text holds the search text, compared
// in lower case; -1 when none. An empty text matches nothing.
int FindLine(const TListView& view, const std::string& text, int from) {
    if (text.empty())
        return -1;
    return view.FindLower(AnsiLowerCase(text), std::max(from, 0));
}

// The text without its last character (a whole UTF-8 sequence).
std::string DropLastCharacter(const std::string& text) {
    size_t end = text.size();
    if (end == 0)
        return text;
    --end;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

// ---- Row builders ------------------------------------------------------------

int TTrackManager::AddMp3ToMediaDB(const std::string& fileName) {
    try {
        TTrackRowSnapshot row = BuildMp3Row(fileName);
        row.UID = IntToStr(TableRowCount(Model.MediaDB));
        return AppendTableRow(Model.MediaDB, row);
    } catch (const Exception& e) {
        Log.AddLog(Messages.Fmt(MessageName::CouldNotAdd, {fileName, e.Message()}));
        return -1;
    }
}

int TTrackManager::AddM4aToMediaDB(const std::string& fileName) {
    try {
        TTrackRowSnapshot row = BuildM4aRow(fileName, true);
        row.UID = IntToStr(TableRowCount(Model.MediaDB));
        return AppendTableRow(Model.MediaDB, row);
    } catch (const Exception& e) {
        Log.AddLog(Messages.Fmt(MessageName::CouldNotAdd, {fileName, e.Message()}));
        return -1;
    }
}

// ---- Commands ----------------------------------------------------------------

// The library's adds run as the track list's do: the files are read on
// a worker and their rows added in pieces, as a run that Stop ends. While another run goes
// on (an update), the library, which that run leaves alone, is added to at once as before.
void TTrackManager::Addfiles1Click() {
    BV_ASSERT_GUI_THREAD();
    std::vector<std::string> files;
    if (!ui_.OpenFiles(std::string(MediaFilter), files))
        files.clear();
    if (!IsBusy()) {
        AddFilesToMediaDBInPieces(files);
        return;
    }
    AddFilesToMediaDB(*this, files);
}

void TTrackManager::Adddirectory1Click() {
    BV_ASSERT_GUI_THREAD();
    std::string folder;
    if (!ui_.SelectFolder(folder))
        return;
    if (!IsBusy()) {
        AddFolderInPieces(folder, -1, true);
        return;
    }
    TStringList found;
    try {
        FindMusicFilesRecursive(folder, found);
    } catch (const Exception& e) {
        // What was found before the failure is still added.
        ui_.ShowWarning(e.Message());
    }
    AddFilesToMediaDB(*this, found.Items());
}

// ---- Dead links ------------------------------------------------------------------------

struct TTrackManager::TLibraryCheck {
    // The library's file names when the check began, and which of them are not there,
    // written by the worker before it tells of its end.
    TTextColumn Names;
    std::vector<bool> Dead;
    std::atomic<bool> Cancel{false};
    // Which check a worker's end belongs to.
    uint64_t Serial = 0;
    std::thread Worker;
    // A window that closes while the worker looks waits for it to give up.
    ~TLibraryCheck() {
        Cancel = true;
        if (Worker.joinable())
            Worker.join();
    }
};

void TTrackManager::Deletealldeadlinks1Click() {
    BV_ASSERT_GUI_THREAD();
    // The check that runs takes what this click would.
    if (libraryCheck_)
        return;
    static uint64_t checks = 0;
    auto check = std::make_shared<TLibraryCheck>();
    check->Serial = ++checks;
    check->Names = TrackColumn(Model.MediaDB, TTrackColumn::FileName);
    check->Worker = std::thread([raw = check.get(), serial = check->Serial,
                                 started = Seams.LibraryCheckStarted, alive = RunsOf(*this).Alive] {
        if (started)
            started(raw->Cancel);
        // Each folder is listed once: a look per file made a large library slow.
        TFileExistsCache exists;
        const int n = raw->Names.Count();
        raw->Dead.assign(static_cast<size_t>(n), false);
        for (int i = 0; i < n && !raw->Cancel; ++i) {
            bool there = false;
            try {
                there = exists.Exists(raw->Names.View(i));
            } catch (const Exception&) {
                // A path on a drive that is not there is as dead as a missing file.
            }
            raw->Dead[static_cast<size_t>(i)] = !there;
        }
        Queue([alive, serial] {
            if (*alive)
                (*alive)->LibraryCheckEnded(serial);
        });
    });
    libraryCheck_ = std::move(check);
}

void TTrackManager::LibraryCheckEnded(uint64_t serial) {
    BV_ASSERT_GUI_THREAD();
    if (!libraryCheck_ || libraryCheck_->Serial != serial)
        return;
    const std::shared_ptr<TLibraryCheck> check = std::move(libraryCheck_);
    check->Worker.join();
    if (check->Cancel)
        return;
    // A sort that runs puts its rows in place first, and a save being copied takes its copy.
    FinishLibrarySort();
    FinishLibrarySnapshot();
    const TTextColumn& names = TrackColumn(Model.MediaDB, TTrackColumn::FileName);
    const int rows = names.Count();
    std::vector<bool> gone(static_cast<size_t>(rows), false);
    // The library as the check found it, the usual case: the rows are the names it looked at.
    bool same = rows == check->Names.Count();
    for (int r = 0; r < rows && same; ++r)
        same = names.View(r) == check->Names.View(r);
    if (same) {
        gone = check->Dead;
    } else {
        // Sorted, added to or cleared while the worker looked: the rows are found by their
        // file names.
        std::unordered_set<std::string_view> dead;
        for (int i = 0; i < check->Names.Count(); ++i)
            if (check->Dead[static_cast<size_t>(i)])
                dead.insert(check->Names.View(i));
        for (int r = 0; r < rows && !dead.empty(); ++r)
            gone[static_cast<size_t>(r)] = dead.count(names.View(r)) != 0;
    }
    std::vector<int> rowNow(static_cast<size_t>(rows), -1);
    int kept = 0;
    for (int r = 0; r < rows; ++r)
        if (!gone[static_cast<size_t>(r)])
            rowNow[static_cast<size_t>(r)] = kept++;
    if (kept == rows)
        return;
    // A list that shows every row drops the lines of the rows that go, in place: the others
    // keep their place and choice, none made anew. One that does not (its lines still being
    // made, say) is made again.
    const bool shownWhole = !FillingMediaDBList() && MediaDBList.Count() == rows;
    RemoveTableRows(Model.MediaDB, gone);
    if (!shownWhole) {
        RefreshMediaDBListInPieces(nullptr);
        return;
    }
    MediaDBList.DropRows(rowNow);
    NotifyView(TViewId::MediaDBList);
}

void TTrackManager::Clear1Click() {
    BV_ASSERT_GUI_THREAD();
    // A sort that runs has nothing left to sort; a save being copied takes its copy first.
    librarySort_.reset();
    FinishLibrarySnapshot();
    ClearTable(Model.MediaDB);
    RefreshMediaDBList();
}

void TTrackManager::Copytotracklist1Click() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    const int playlist = SelectedPlaylist();
    const TTextColumn& names = TrackColumn(Model.MediaDB, TTrackColumn::FileName);
    // One set of the listed names, kept up to date as files are added, instead of a
    // search of the whole track list per line.
    TFileNameSet listed(TrackColumn(Model.TrackListHolder, TTrackColumn::FileName));
    std::vector<std::string> failed;
    for (int line : MediaDBList.SelectedLines()) {
        const int row = MediaDBList.Lines.Row(static_cast<size_t>(line));
        if (row < 0 || row >= names.Count())
            continue;
        const std::string fileName = ExistingFileName(names.Get(row));
        const TAudioKind kind = AudioKindOf(fileName);
        if (kind == TAudioKind::Other || listed.Contains(fileName))
            continue;
        const int added =
            kind == TAudioKind::Mp3 ? AddMp3ToTrackList(fileName) : AddM4aToTrackList(fileName);
        if (added < 0) {
            failed.push_back(fileName);
            continue;
        }
        listed.Add(fileName);
        if (playlist >= 1 && playlist < MaxPlaylists)
            Model.PlaylistTracks[static_cast<size_t>(playlist)].Add(IntToStr(added));
    }
    Model.UpdateAllMusic();
    RefreshTrackView();
    ShowAddFailures(failed);
}

void TTrackManager::BvGroupMediaDBExpanded() {
    BV_ASSERT_GUI_THREAD();
    // A large library shows its lines a few turns later: the box opens at once.
    RefreshMediaDBListInPieces(nullptr);
}

void TTrackManager::MediaDBListClick() {
    BV_ASSERT_GUI_THREAD();
}

bool TTrackManager::MediaDBListDragOver(TDragSource) const {
    BV_ASSERT_GUI_THREAD();
    return false;
}

// ---- The view ----------------------------------------------------------------

namespace {

// Appends the lines of the library's rows [from, to) as the list shows them.
void AppendLibraryLines(const TPackedTable& db, const TDisplayTemplate& shown, int from, int to,
                        TViewLines& lines) {
    int row = 0;
    const TDisplayTemplate::TFieldReader field = [&](TTrackColumn column) {
        return TrackColumn(db, column).View(row);
    };
    for (int r = from; r < to; ++r) {
        row = r;
        try {
            lines.Add(shown.ExpandView(field), r, r);
        } catch (const Exception&) {
            // A row that cannot be shown has no line; the others keep their rows.
        }
    }
}

// Room for the lines of that many rows, guessed from the first row's line, so that the
// lines go straight into one block made once at about its size.
void ReserveLibraryLines(const TPackedTable& db, const TDisplayTemplate& shown, int rows,
                         TViewLines& lines) {
    size_t guess = 0;
    if (rows > 0) {
        const TDisplayTemplate::TFieldReader field = [&](TTrackColumn column) {
            return TrackColumn(db, column).View(0);
        };
        try {
            guess = shown.ExpandView(field).size() * static_cast<size_t>(rows);
        } catch (const Exception&) {
        }
    }
    lines.Reserve(static_cast<size_t>(rows), guess + guess / 8);
}

} // namespace

void TTrackManager::RefreshMediaDBList() {
    const TPackedTable& db = Model.MediaDB;
    const int rows = TableRowCount(db);
    const TDisplayTemplate shown(Options.comboShowTracksAs, "");
    TViewLines lines;
    ReserveLibraryLines(db, shown, rows, lines);
    AppendLibraryLines(db, shown, 0, rows, lines);
    lines.ShrinkToFit();
    MediaDBList.SetLines(std::move(lines), true);
    NotifyView(TViewId::MediaDBList);
}

// ---- The refresh in pieces -------------------------------------------------------------

struct TTrackManager::TLibraryFill {
    // The list's lines when the fill began: a refresh that came between shows newer ones.
    uint64_t Generation = 0;
    // The template when the fill began, so that every line of one fill reads alike.
    std::string Template;
    int Next = 0;
    TViewLines Lines;
    bool Built = false;
    std::function<void()> Done;
    TMainThreadTimer Timer;
};

void TTrackManager::RefreshMediaDBListInPieces(std::function<void()> done) {
    BV_ASSERT_GUI_THREAD();
    // One fill at a time: one that still runs ends here, its lines left to this one.
    if (libraryFill_)
        EndLibraryFill();
    auto fill = std::make_shared<TLibraryFill>();
    fill->Generation = MediaDBList.Generation;
    fill->Template = Options.comboShowTracksAs;
    fill->Done = std::move(done);
    ReserveLibraryLines(Model.MediaDB, TDisplayTemplate(fill->Template, ""),
                        TableRowCount(Model.MediaDB), fill->Lines);
    libraryFill_ = fill;
    // A library made in one piece is shown at once, as a refresh shows it. A piece that
    // fails ends the fill, so that what waits for its end is not left waiting.
    try {
        LibraryFillPiece(true);
    } catch (...) {
        EndLibraryFill();
        throw;
    }
    if (libraryFill_ != fill)
        return;
    // A timer's tick runs one piece per turn of the event loop, as the add's pieces do.
    fill->Timer.SetInterval(1);
    fill->Timer.SetOnTimer([this] { LibraryFillPiece(false); });
    fill->Timer.SetEnabled(true);
}

void TTrackManager::LibraryFillPiece(bool show) {
    std::shared_ptr<TLibraryFill> fill = libraryFill_;
    if (!fill)
        return;
    // The fill ends however its last piece ends.
    bool ended = false;
    TScopeExit end([this, &ended] {
        if (ended)
            EndLibraryFill();
    });
    if (MediaDBList.Generation != fill->Generation) {
        // A refresh came between: the list shows newer lines than these.
        ended = true;
        return;
    }
    if (!fill->Built) {
        const int rows = TableRowCount(Model.MediaDB);
        // Rows are only ever added between two refreshes; fewer rows than lines made is a
        // table made anew, whose lines are made from the start.
        if (rows < fill->Next) {
            fill->Next = 0;
            fill->Lines = TViewLines();
        }
        const TDisplayTemplate shown(fill->Template, "");
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(PieceMs());
        constexpr int Slice = 512;
        while (fill->Next < rows && std::chrono::steady_clock::now() < until) {
            const int to = std::min(rows, fill->Next + Slice);
            AppendLibraryLines(Model.MediaDB, shown, fill->Next, to, fill->Lines);
            fill->Next = to;
        }
        fill->Built = fill->Next >= rows;
        // The made lines are shown on a turn of their own, unless one piece made them all.
        if (!fill->Built || !show)
            return;
    }
    ended = true;
    fill->Lines.ShrinkToFit();
    MediaDBList.SetLines(std::move(fill->Lines), true);
    NotifyView(TViewId::MediaDBList);
}

void TTrackManager::EndLibraryFill() {
    std::shared_ptr<TLibraryFill> fill = std::move(libraryFill_);
    if (!fill)
        return;
    fill->Timer.SetEnabled(false);
    // The timer goes on the next pump, not inside its own tick.
    Queue([fill] {});
    if (fill->Done)
        fill->Done();
}

// ---- Search ------------------------------------------------------------------

void TTrackManager::EditSearchDBChange(const std::string& text) {
    BV_ASSERT_GUI_THREAD();
    EditSearchDB = text;
    const int found = MediaDBList.Count() == 0 ? -1 : FindLine(MediaDBList, EditSearchDB, 0);
    if (found >= 0)
        MediaDBList.ItemIndex = found;
    // The search box shows the text also when nothing matches (Escape empties it).
    NotifyView(TViewId::MediaDBList);
}

void TTrackManager::btnSearchClick() {
    BV_ASSERT_GUI_THREAD();
    int from = MediaDBList.ItemIndex + 1;
    if (MediaDBList.ItemIndex < 0 || MediaDBList.ItemIndex >= MediaDBList.Count() - 1)
        from = 0;
    const int found = FindLine(MediaDBList, EditSearchDB, from);
    if (found < 0)
        return;
    MediaDBList.ItemIndex = found;
    NotifyView(TViewId::MediaDBList);
}

void TTrackManager::MediaDBListKeyPress(char32_t key) {
    BV_ASSERT_GUI_THREAD();
    if (key == KeyReturn) {
        btnSearchClick();
        return;
    }
    if (key < 32)
        return;
    std::string text = EditSearchDB;
    AppendUtf8(text, key);
    EditSearchDBChange(text);
}

void TTrackManager::MediaDBListKeyDown(uint16_t key, TKeyShift) {
    BV_ASSERT_GUI_THREAD();
    std::string text = EditSearchDB;
    switch (key) {
    case KeyBack:
        text = DropLastCharacter(text);
        break;
    case KeyEscape:
    case KeyUp:
    case KeyDown:
    case KeyHome:
    case KeyEnd:
        text.clear();
        break;
    default:
        return;
    }
    // An edit reports a change only when its text really changes.
    if (text != EditSearchDB)
        EditSearchDBChange(text);
}
