// The card read's worker and what the GUI thread does with its findings: the database on
// the card read back into the track list and the playlists, dead tracks removed, the files
// the search found appended.
//
// The reading, the file checks and the file search run on a worker over a job made when
// the command starts; the GUI thread only applies what the worker found, so the window
// stays responsive with a slow card and thousands of tracks.
#include "CardReadJob.h"

#include "FileExistsCache.h"
#include "Files.h"
#include "RtFileUtils.h"
#include "ScopeExit.h"

#include <malloc.h>
#include <unordered_map>

namespace {

// Drops every playlist entry that is no row number of the track list.
void DropNonRows(TTrackModel& model) {
    const int count = model.TrackCount();
    // The entries are read where they lie and the list changed only when one goes: a
    // string per entry of every playlist would be made for nothing.
    for (auto& list : model.PlaylistTracks) {
        std::vector<bool> drop(static_cast<size_t>(list.Count()), false);
        bool any = false;
        for (int j = 0; j < list.Count(); ++j) {
            int32_t v = 0;
            if (!TryStrToInt(list.View(j), v) || v < 0 || v > count - 1)
                any = drop[static_cast<size_t>(j)] = true;
        }
        if (any)
            list.DeleteFlagged(drop);
    }
}

void ResetAfterFailedRead(TTrackManager& m) {
    m.Model.ClearTracks();
    for (auto& list : m.Model.PlaylistTrackUIDs)
        list.Clear();
    m.ListBoxPlayLists.Items.Clear();
    m.ListBoxPlayLists.Items.Add(m.Messages.Text(MessageName::AllMusic));
    m.ListBoxPlayLists.ItemIndex = 0;
    m.NotifyView(TViewId::PlaylistBox);
    m.RefreshTrackView();
}

// Where each playlist's entries stand among the reader's rows (-1: no row has its key), so
// the GUI thread only numbers them. Worked out on the card-read worker: for a large card,
// matching the keys took long enough to stall the window.
std::vector<std::vector<int>> PlaylistRowsOf(const TBvMultiStringHolder& temp,
                                             const TPlaylistLists& uidLists) {
    const int count = std::min(temp.StringsByName(PlaylistNamesColumn).Count(), MaxPlaylists);
    // Each key's positions in every playlist: a key that stands twice fills both.
    std::unordered_map<std::string_view, std::vector<std::pair<int, int>>> positions;
    std::vector<std::vector<int>> rows(static_cast<size_t>(count));
    for (int p = 0; p < count; ++p) {
        const TStringList& uids = uidLists[static_cast<size_t>(p)];
        rows[static_cast<size_t>(p)].assign(static_cast<size_t>(uids.Count()), -1);
        for (int k = 0; k < uids.Count(); ++k)
            positions[uids.View(k)].push_back({p, k});
    }
    const TStringList& uidColumn = TrackColumn(temp, TTrackColumn::UID);
    for (int r = 0; r < uidColumn.Count(); ++r)
        if (auto it = positions.find(uidColumn.View(r)); it != positions.end())
            for (const auto& [p, k] : it->second)
                rows[static_cast<size_t>(p)][static_cast<size_t>(k)] = r;
    return rows;
}

// The reader's tracks become rows and its playlists the playlist box's items. The
// reader's table gives up its texts to the rows. Returns the first row it appended.
int BuildPlaylistsFromDB(TTrackManager& m, TBvMultiStringHolder& temp,
                         const std::vector<std::vector<int>>& playlistRows, bool masterCut) {
    TTrackModel& model = m.Model;
    const TStringList& names = temp.StringsByName(PlaylistNamesColumn);
    const int count = std::min(names.Count(), MaxPlaylists);
    if (names.Count() > MaxPlaylists)
        m.Log.AddLog(
            m.Messages.FmtCount(MessageName::ExtraPlaylists, MessageName::ExtraPlaylistsOne,
                                names.Count() - MaxPlaylists,
                                {IntToStr(names.Count() - MaxPlaylists)}));
    const int rows = TrackColumn(temp, TTrackColumn::UID).Count();
    const int firstRow = model.AppendTracks(temp, rows);
    const std::string allMusic = m.Messages.Text(MessageName::AllMusic);
    for (int p = 0; p < count && p < static_cast<int>(playlistRows.size()); ++p) {
        // A master list the file ends in is rebuilt whole rather than shown half-read.
        m.ListBoxPlayLists.Items.Add(p == 0 && masterCut ? allMusic : names[p]);
        TStringList& tracks = model.PlaylistTracks[static_cast<size_t>(p)];
        tracks.BeginUpdate();
        TScopeExit done([&tracks] { tracks.EndUpdate(); });
        // An entry whose key no row has stays a placeholder, which DropNonRows takes out.
        for (int r : playlistRows[static_cast<size_t>(p)])
            tracks.Add(r >= 0 ? IntToStr(firstRow + r) : std::string(" "));
    }
    // Placeholders go before any row is deleted, so no renumbering ever meets one.
    DropNonRows(model);
    if (count == 0)
        m.ListBoxPlayLists.Items.Add(allMusic);
    if (count == 0 || masterCut)
        model.SyncAllMusic();
    m.NotifyView(TViewId::PlaylistBox);
    return firstRow;
}

// Which of the files are gone. With the card away every card file would look dead;
// those are kept.
std::vector<bool> DeadFiles(size_t count, const std::function<std::string_view(size_t)>& files,
                            const TPhoneCard& card, bool cardThere,
                            const std::atomic<uint8_t>& cancel) {
    std::vector<bool> dead(count, false);
    // Each folder listed once: asking per file made a large card slow.
    TFileExistsCache exists;
    for (size_t i = 0; i < count && !cancel; ++i) {
        const std::string_view file = files(i);
        if (!cardThere && card.Holds(file))
            continue;
        dead[i] = !exists.Exists(file);
    }
    return dead;
}

} // namespace

std::vector<std::string> ColumnOf(const TBvMultiStringHolder& table, TTrackColumn name) {
    const TStringList& column = TrackColumn(table, name);
    std::vector<std::string> values;
    values.reserve(static_cast<size_t>(column.Count()));
    for (int i = 0; i < column.Count(); ++i)
        values.emplace_back(column.View(i));
    return values;
}

namespace {

// Deletes the rows the flags name (one per row) and drops the entries left without one.
void DeleteDeadRows(TTrackModel& model, const std::vector<bool>& dead) {
    model.DeleteTracks(dead);
    DropNonRows(model);
}

// Appends the rows the search found, passing over any the list holds by now.
void AppendFound(TTrackManager& m, std::vector<TTrackRowSnapshot>& found) {
    TFileNameSet listed(TrackColumn(m.Model.TrackListHolder, TTrackColumn::FileName));
    for (TTrackRowSnapshot& row : found) {
        if (listed.Contains(row.FileName))
            continue;
        row.UID = IntToStr(m.Model.TrackCount());
        m.Model.AppendTrack(row);
        listed.Add(row.FileName);
    }
}

} // namespace

TCardReadJob::TCardReadJob(TTrackManager::TRuns& runs, TTrackManager::TRunKind kind)
    : TRunJob(kind), Runs(runs), Seams(runs.Owner.Seams),
      ThreadReadCard(MakeJobWorker(
          runs, [this] { Read(); }, [this] { Apply(); })) {
    ReadDatabase = kind == TTrackManager::TRunKind::Read || kind == TTrackManager::TRunKind::Scan;
    SearchFiles =
        kind == TTrackManager::TRunKind::Scan || kind == TTrackManager::TRunKind::FileScan;
}

TCardReadJob::~TCardReadJob() {
    ThreadReadCard.reset();
}

bool TCardReadJob::WorkersRunning() const {
    return ThreadReadCard->OneThreadIsRunning();
}

std::vector<std::string> TCardReadJob::StillRunning(int) const {
    if (ThreadReadCard->OneThreadIsRunning())
        return {"the card read"};
    return {};
}

void TCardReadJob::Start(TTrackManager& m, std::shared_ptr<TCardReadJob> job) {
    TCardReadJob& self = *job;
    self.Card =
        std::make_unique<TPhoneCard>(m.Model.PhoneDrive, m.Model.UploadPath, self.Seams.FreeSpace);
    self.Texts = m.Messages;
    self.Runs.BeginRun(std::move(job));
    if (self.ThreadReadCard->Execute(&self) == 0) {
        self.ReadFailed = true;
        self.ReadError = "the card cannot be read now";
        self.Apply();
    }
}

// ---- The worker ------------------------------------------------------------------

void TCardReadJob::Read() {
    auto& cancel = Runs.Cancel;
    if (Seams.CardReadStarted)
        Seams.CardReadStarted();
    CardThere = Card->Present();
    if (CardThere)
        RemoveWhatKilledRunsLeft();
    TFileNameSet listed(TStringList{});
    for (const std::string& f : Listed)
        listed.Add(f);

    if (ReadDatabase) {
        ReadTheDatabase(listed);
        if (ReadFailed)
            return;
        if (cancel) {
            Stopped = true;
            return;
        }
        // Looked at where the read left them, in its block of text: strings of a large
        // card's paths took as much memory again.
        const TStringList& files = TrackColumn(Temp, TTrackColumn::FileName);
        FindDeadFiles(static_cast<size_t>(files.Count()),
                      [&files](size_t i) { return files.View(static_cast<int>(i)); });
        // Only a search for files the database does not list asks which files are listed.
        if (SearchFiles)
            for (int i = 0; i < files.Count(); ++i)
                if (!Dead[static_cast<size_t>(i)])
                    listed.Add(files.View(i));
    }
    if (!ReadDatabase && !SearchFiles)
        FindDeadFiles(Listed.size(), [this](size_t i) { return std::string_view(Listed[i]); });
    if (SearchFiles && !cancel)
        SearchCardFiles(Runs.Owner, *this, listed, cancel,
                        [this](const std::string& line) { Runs.PostLog(line); });
    if (cancel)
        Stopped = true;
    // What the read took on the way (the file's pieces, the tables before they were packed,
    // the names looked for) lies freed in this thread's own heap, where the GUI thread, which
    // now builds the list, would not use it: it goes back to the system before the list grows.
    listed = TFileNameSet();
    malloc_trim(0);
}

// What a killed update left goes before the card is read: a scan would take its copies for
// the card's own tracks. Here on the worker, under the job's lock of the card: the listing of
// a large card's upload folder stalled the window.
void TCardReadJob::RemoveWhatKilledRunsLeft() {
    if (const int removed = Card->RemoveLeftovers() + Card->RemoveFilesOfUnfinishedRuns();
        removed > 0)
        Runs.PostLog(Texts.FmtCount(MessageName::LeftoversRemoved,
                                    MessageName::LeftoversRemovedOne, removed,
                                    {IntToStr(removed)}));
}

void TCardReadJob::ReadTheDatabase(TFileNameSet& listed) {
    const TManagerMessages& msg = Texts;
    if (!Card->HasDatabase())
        return;
    DatabaseFound = true;
    Runs.PostLog(msg.Text(MessageName::ReadingDatabase));
    TReaderContext context;
    context.PhoneDrive = Card->Drive();
    context.IsInTrackList = [&listed](std::string_view p) { return listed.Contains(p); };
    try {
        TCardTables tables;
        Scan = Card->ReadDatabase(tables, context);
        // The rows go to the track list's columns as blocks of text, which the GUI thread
        // takes over whole.
        tables.MoveTo(Temp, Uids);
    } catch (const Exception& e) {
        ReadFailed = true;
        ReadError = e.Message();
        return;
    }
    LogWhatTheReadLeftOut(Card->DatabaseFile());
    PlaylistRows = PlaylistRowsOf(Temp, Uids);
    Runs.PostLog(msg.Text(MessageName::BuildingPlaylists));
}

void TCardReadJob::LogWhatTheReadLeftOut(const std::string& db) {
    const TManagerMessages& msg = Texts;
    const TScanResult& result = Scan;
    if (result.DroppedPlaylists > 0)
        Runs.PostLog(msg.FmtCount(MessageName::ExtraPlaylists, MessageName::ExtraPlaylistsOne,
                                  result.DroppedPlaylists, {IntToStr(result.DroppedPlaylists)}));
    // A database that did not read whole is never taken for a smaller card without a word.
    if (!result.Structure.Whole()) {
        DamageText = DatabaseDamageText(msg, db, result) + " " +
                     DatabaseTracksReadText(msg, result,
                                            TrackColumn(Temp, TTrackColumn::UID).Count()) +
                     " " +
                     msg.Fmt(MessageName::DbReplacedLater, {std::string(DamagedDatabaseName)});
        Runs.PostLog(DamageText);
    } else if (!result.Completed) {
        Runs.PostLog(msg.Text(MessageName::DbCutShort));
    }
    if (result.DamagedRecords > 0)
        Runs.PostLog(msg.FmtCount(MessageName::DbDamagedRecords, MessageName::DbDamagedRecordsOne,
                                  result.DamagedRecords, {IntToStr(result.DamagedRecords)}));
    // Tracks and items the read leaves out are said once, so none goes silently.
    if (result.RefusedLocations > 0)
        Runs.PostLog(msg.Fmt(MessageName::DbLeftOut,
                             {IntToStr(result.RefusedLocations), result.FirstRefusedLocation,
                              IntToStr(result.DroppedItems)}));
    else if (result.DroppedItems > 0)
        Runs.PostLog(msg.FmtCount(MessageName::DbDroppedItems, MessageName::DbDroppedItemsOne,
                                  result.DroppedItems, {IntToStr(result.DroppedItems)}));
    if (result.MasterPlaylistCut)
        Runs.PostLog(msg.Fmt(MessageName::DbMasterCut, {msg.Text(MessageName::AllMusic)}));
    if (result.CutPlaylistDropped)
        Runs.PostLog(msg.Fmt(MessageName::DbCutPlaylist, {IntToStr(result.CutPlaylistItems)}));
}

void TCardReadJob::FindDeadFiles(size_t count,
                                 const std::function<std::string_view(size_t)>& files) {
    Runs.PostLog(Texts.Text(MessageName::SearchingBadLinks));
    if (!CardThere)
        Runs.PostLog(Texts.Fmt(MessageName::CardAbsent, {Card->DriveText()}));
    Dead = DeadFiles(count, files, *Card, CardThere, Runs.Cancel);
}

// ---- On the GUI thread -----------------------------------------------------------

void TCardReadJob::End() {
    CardLock.Unlock();
    Runs.EndRun();
}

void TCardReadJob::Apply() {
    Runs.Flush();
    TTrackManager& m = Runs.Owner;
    std::string warning;
    const bool reads =
        Kind == TTrackManager::TRunKind::Read || Kind == TTrackManager::TRunKind::Scan;
    // Set when the track view is left to the next turn of the event loop, which ends the run.
    bool viewLater = false;
    {
        // The run ends however applying its result ends.
        TScopeExit ended([this, &viewLater] {
            ReleaseResults();
            if (!viewLater)
                End();
        });
        if (Stopped || Runs.Cancel) {
            m.Log.AddLog(m.Messages.Text(MessageName::CardReadStopped));
            // A read that did not end leaves the state of the reset it began with.
            if (reads)
                ResetAfterFailedRead(m);
        } else if (reads && ReadFailed) {
            warning = m.Messages.Fmt(MessageName::ReadFailed, {ReadError});
            m.Log.AddLog(warning);
            ResetAfterFailedRead(m);
        } else if (reads) {
            ApplyRead(viewLater);
            warning = DamageText;
        } else if (Kind == TTrackManager::TRunKind::FileScan) {
            ApplyFileScan();
        } else if (Kind == TTrackManager::TRunKind::DeadCheck) {
            ApplyDeadCheck();
        }
    }
    if (!warning.empty())
        m.Ui().ShowWarning(warning);
}

// The database's tracks and playlists in place of the list's, less the dead ones, and for a
// scan the files found after them.
void TCardReadJob::ApplyRead(bool& viewLater) {
    TTrackManager& m = Runs.Owner;
    m.Model.ListReadFromDrive = Card->Drive();
    if (DatabaseFound) {
        m.ListBoxPlayLists.Items.Clear();
        m.ListBoxPlayLists.ItemIndex = -1;
        m.Model.CardDatabasePrint = {true, Scan.Size, Scan.ContentHash};
        // The keys change hands: copying a large card's took a while.
        for (size_t p = 0; p < Uids.size(); ++p) {
            m.Model.PlaylistTrackUIDs[p].Clear();
            m.Model.PlaylistTrackUIDs[p].MoveStringsFrom(Uids[p]);
        }
        const int first = BuildPlaylistsFromDB(m, Temp, PlaylistRows, Scan.MasterPlaylistCut);
        m.ListBoxPlayLists.ItemIndex = m.ListBoxPlayLists.Items.Count() > 0 ? 0 : -1;
        std::vector<bool> dead(static_cast<size_t>(m.Model.TrackCount()), false);
        for (size_t i = 0; i < Dead.size(); ++i)
            if (Dead[i] && first + static_cast<int>(i) < m.Model.TrackCount())
                dead[static_cast<size_t>(first) + i] = true;
        DeleteDeadRows(m.Model, dead);
    } else {
        // A card without a database: one that appears before the next update was written
        // by someone else.
        m.Model.CardDatabasePrint = {};
        DropNonRows(m.Model);
    }
    if (Kind == TTrackManager::TRunKind::Scan) {
        AppendFound(m, Found);
        m.Model.UpdateAllMusic();
        if (m.ListBoxPlayLists.Items.Count() > 0)
            m.ListBoxPlayLists.ItemIndex = 0;
    }
    m.NotifyView(TViewId::PlaylistBox);
    // A large card's lines fill the track view on the next turns, so the window paints and
    // answers between the pieces of the work instead of after all of it. The run, and with
    // it every held command, ends with the fill.
    viewLater = true;
    m.RefreshTrackViewInPieces([alive = Runs.Alive] {
        BV_ASSERT_GUI_THREAD();
        if (!*alive)
            return;
        // A Stop once the read was in stops nothing, and is not left for the next run.
        (*alive)->Model.CancelRequested = 0;
        (*alive)->Runs->JobAs<TCardReadJob>()->End();
    });
}

void TCardReadJob::ApplyFileScan() {
    TTrackManager& m = Runs.Owner;
    AppendFound(m, Found);
    m.Model.UpdateAllMusic();
    if (m.ListBoxPlayLists.Items.Count() > 0)
        m.ListBoxPlayLists.ItemIndex = 0;
    m.RefreshTrackView();
}

void TCardReadJob::ApplyDeadCheck() {
    TTrackManager& m = Runs.Owner;
    // The rows are found by serial: the dead files were looked for by file.
    std::vector<bool> dead(static_cast<size_t>(m.Model.TrackCount()), false);
    for (size_t i = 0; i < Dead.size() && i < CheckSerials.size(); ++i) {
        const int row = m.Model.RowOfSerial(CheckSerials[i]);
        if (Dead[i] && row >= 0)
            dead[static_cast<size_t>(row)] = true;
    }
    DeleteDeadRows(m.Model, dead);
    m.RefreshTrackView();
}

void TCardReadJob::ReleaseResults() {
    Listed = {};
    CheckSerials = {};
    Temp = MakeTempStringHolder();
    Uids = {};
    PlaylistRows = {};
    Dead = {};
    Found = {};
}
