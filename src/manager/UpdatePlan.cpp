// Planning an update, on the GUI thread before any worker starts: the space the new tracks
// need, the card made ready (its lock, the upload folder, no link in the way, what a killed
// run left), and the jobs of each pass (each pass makes its own: UpdateCopyPass.cpp,
// UpdateConvertPass.cpp), fixed now so that the workers never read the tables.
#include "UpdateJob.h"

#include "AudioKind.h"
#include "CardReadJob.h"
#include "RtFileUtils.h"
#include "SafeFiles.h"

#include <algorithm>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>

namespace {

// How the options name a track on the card.
TCardNaming NamingOf(const TOptions& options) {
    TCardNaming naming;
    naming.Rename = options.cbRNTO;
    naming.Template = options.comboRNTO;
    naming.KbpsCaption = options.Label10;
    return naming;
}

} // namespace

TUpdateJob::TUpdateJob(TTrackManager::TRuns& runs)
    : TRunJob(TTrackManager::TRunKind::Update), Runs(runs), Owner(runs.Owner),
      Seams(runs.Owner.Seams) {
    slotTracks_.assign(ConvertWorkerCount(), -1);
    for (size_t slot = 0; slot < slotTracks_.size(); ++slot) {
        auto encoder = std::make_unique<TEncoderRun>(Runs.Cancel, Runs.Alive);
        encoder->Started = [this](int pid) {
            if (Seams.EncoderStarted)
                Seams.EncoderStarted(pid);
        };
        // The encoder's own progress moves the encoding bar while the run is on, for the
        // first track in list order of those under way.
        encoder->Progress = [this, slot](int percent) {
            if (Runs.Running != TTrackManager::TRunKind::Update || !LeadingSlot(slot))
                return;
            Runs.Progress2Pos = percent;
            Runs.ShowProgress();
        };
        Encoders.push_back(std::move(encoder));
    }
    ThreadCopy = MakeJobWorker(
        Runs, [this] { CopyPass(); }, [this] { CopyPassFinish(); });
    ThreadConvert = MakeJobWorker(
        Runs, [this] { ConvertPass(); }, [this] { ConvertPassFinish(); });
    ThreadBuildDB = MakeJobWorker(
        Runs, [this] { BuildPass(); }, [this] { BuildFinish(); });
}

TUpdateJob::~TUpdateJob() {
    // The workers end first (their finish handlers see the manager gone, or the run
    // over), then the encoders they may wait for.
    for (auto& encoder : Encoders)
        encoder->Kill();
    ThreadBuildDB.reset();
    ThreadCopy.reset();
    ThreadConvert.reset();
    Encoders.clear();
}

void TUpdateJob::Stop() {
    // While the run is on, every encoder and everything each started end with it, at once.
    if (StopTag == 1) {
        for (auto& encoder : Encoders)
            encoder->Kill();
        StopTag = 0;
    }
    for (auto& encoder : Encoders)
        encoder->Notify();
}

void TUpdateJob::SetSlotTrack(size_t slot, int64_t track) {
    std::lock_guard<std::mutex> guard(slotLock_);
    slotTracks_[slot] = track;
}

bool TUpdateJob::LeadingSlot(size_t slot) const {
    std::lock_guard<std::mutex> guard(slotLock_);
    const int64_t mine = slotTracks_[slot];
    if (mine < 0)
        return false;
    for (int64_t other : slotTracks_)
        if (other >= 0 && other < mine)
            return false;
    return true;
}

size_t ConvertWorkerCount() {
    // A machine that cannot say has one core.
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 64);
}

bool TUpdateJob::WorkersRunning() const {
    return ThreadCopy->OneThreadIsRunning() || ThreadConvert->OneThreadIsRunning() ||
           ThreadBuildDB->OneThreadIsRunning();
}

std::vector<std::string> TUpdateJob::StillRunning(int waitMs) const {
    std::vector<std::string> left;
    for (const auto& encoder : Encoders)
        if (!encoder->LastChild().WaitDone(waitMs))
            left.push_back("the encoder (process " + IntToStr(encoder->ProcessId()) + ")");
    if (ThreadCopy->OneThreadIsRunning())
        left.push_back("the copy worker");
    if (ThreadConvert->OneThreadIsRunning())
        left.push_back("the convert worker");
    if (ThreadBuildDB->OneThreadIsRunning())
        left.push_back("the database build");
    return left;
}

bool TUpdateJob::Plan() {
    TTrackManager& m = Owner;
    // Nothing is done yet: the bars do not go on showing the end of an earlier run.
    Runs.Progress1Pos = Runs.Progress2Pos = Runs.ProgressAllPos = 0;
    Runs.ShowProgress(true);
    Card = std::make_unique<TPhoneCard>(m.Model.PhoneDrive, m.Model.UploadPath, Seams.FreeSpace);
    const int64_t free = Card->Free();
    if (free < 0) {
        const std::string text = m.Messages.Fmt(MessageName::CardAbsent, {Card->DriveText()});
        m.Log.AddLog(text);
        TellNotStarted(text);
        return false;
    }
    if (!EnoughSpace(free) || !UploadFolderAndEncoderUsable())
        return false;
    // One card, one run: another process updating or reading the same card would mix its
    // files and its database with this run's. The card's database is looked at under the
    // lock, so no other window writes it between the look and this run's write.
    if (!LockCard(m, CardLock)) {
        m.Ui().ShowLog();
        return false;
    }
    if (!CardReadOrAsked()) {
        CardLock.Unlock();
        return false;
    }
    if (!MakeCardReady())
        return false;

    m.TransFlashTimer.Enabled = false;
    m.Model.ResetRunFlags();
    StopTag = 1;
    auto& runs = Runs;
    runs.Progress1Pos = runs.Progress2Pos = runs.ProgressAllPos = 0;
    runs.Progress1Max = runs.Progress2Max = 100;
    runs.ProgressAllMax = 30;
    Texts = m.Messages;
    PlanJobs();
    FindCardCopies();
    if (!MakeConvertFolder())
        return false;
    StartPlacing();
    KeepRoomForTheDatabase();
    return true;
}

// A run that cannot start says so in the log, brought into view, and in a box.
void TUpdateJob::TellNotStarted(const std::string& text) {
    Owner.Ui().ShowLog();
    Owner.Ui().ShowWarning(text);
}

void TUpdateJob::Start() {
    Runs.ShowProgress(true);
    if (ThreadConvert->Execute(this) == 0)
        ConvertPassFinish();
    if (ThreadCopy->Execute(this) == 0)
        CopyPassFinish();
}

// Without re-encoding, the tracks not yet on the card must fit on it as they are.
bool TUpdateJob::EnoughSpace(int64_t free) {
    TTrackManager& m = Owner;
    int64_t needed = 0;
    for (int r = 0; r < m.Model.TrackCount(); ++r) {
        std::string fileName, size;
        m.Model.GetTrackField(r, TTrackColumn::FileName, fileName);
        m.Model.GetTrackField(r, TTrackColumn::Size, size);
        int64_t bytes = 0;
        if (!m.Model.IsOnPhone(fileName) && TryStrToInt64(Trim(size), bytes) && bytes > 0)
            needed += bytes;
    }
    if (needed > free && !m.Options.cbAutoEncode && m.Options.cbCheckSpace) {
        const std::string first = m.Messages.Text(MessageName::NotEnoughSpace1);
        const std::string second =
            m.Messages.Fmt(MessageName::NotEnoughSpace2, {IntToStr((needed - free) / 1024)});
        m.Log.AddLog(first);
        m.Log.AddLog(second);
        m.Ui().ShowLog();
        m.Ui().ShowWarning(first + "\r" + second);
        return false;
    }
    return true;
}

bool TUpdateJob::UploadFolderAndEncoderUsable() {
    TTrackManager& m = Owner;
    // A folder the card cannot hold is refused before anything is made on it.
    if (const std::string bad = UploadPathBadCharacters(m.Model.UploadPath); !bad.empty()) {
        const std::string text =
            m.Messages.Fmt(MessageName::UploadPathChars, {m.Model.UploadPath, bad});
        m.Log.AddLog(text);
        TellNotStarted(text);
        return false;
    }
    if (!UploadPathHasName(m.Model.UploadPath)) {
        const std::string text =
            m.Messages.Fmt(MessageName::UploadPathNameless, {m.Model.UploadPath});
        m.Log.AddLog(text);
        m.Ui().ShowWarning(text);
        return false;
    }
    // An encoder that is not there would be found only after every other track was
    // copied, leaving them on the card unlisted: it is checked before anything is.
    bool needsEncoder = false;
    for (int r = 0; r < m.Model.TrackCount() && m.Options.cbAutoEncode && !needsEncoder; ++r) {
        if (!m.TrackWouldBeReencoded(r))
            continue;
        std::string fileName;
        m.Model.GetTrackField(r, TTrackColumn::FileName, fileName);
        // An M4A re-encoded to M4A goes through the codec library alone.
        needsEncoder = m.Options.ComboFormat != 1 || AudioKindOf(fileName) != TAudioKind::M4a;
    }
    if (needsEncoder) {
        if (const std::string why = EncoderProblem(m.Options.comboConverters); !why.empty()) {
            const std::string text = m.Messages.Fmt(MessageName::EncoderUnusable,
                                                    {Trim(m.Options.comboConverters), why});
            m.Log.AddLog(text);
            m.Log.AddLog(m.Messages.Text(MessageName::UpdateFailed));
            TellNotStarted(text);
            return false;
        }
    }
    return true;
}

// A list that was never read from this card, or read before another window or program
// wrote the card's database, would write a database without the tracks it does not know,
// and the phone would lose them from its list; a database that did not read whole would be
// lost for good. The user is asked first, No being the answer that changes nothing.
bool TUpdateJob::CardReadOrAsked() {
    TTrackManager& m = Owner;
    // Nothing is read through a link in the database's way: making the card ready refuses
    // it and says so.
    if (Card->LinkToDatabase())
        return true;
    // Each card path a row of the list would be uploaded to, and the rows that would.
    const TCardNaming naming = NamingOf(m.Options);
    std::vector<TTrackRowSnapshot> rows;
    std::map<std::string, std::vector<size_t>> wanted;
    const std::vector<int> positions =
        MasterPlaylistPositions(m.Model.PlaylistTracks[0], m.Model.TrackCount());
    for (int r = 0; r < m.Model.TrackCount(); ++r) {
        TTrackRowSnapshot row;
        m.Model.GetTrackField(r, TTrackColumn::FileName, row.FileName);
        if (Card->Holds(row.FileName))
            continue;
        m.Model.GetTrackField(r, TTrackColumn::Artist, row.Artist);
        m.Model.GetTrackField(r, TTrackColumn::Title, row.Title);
        const TUploadNameFields fields = UploadNameFieldsOf(m.Model.TrackListHolder, r, positions);
        std::set<std::string> names = {CardFileName(ExtractFileName(row.FileName)),
                                       UploadNameFor(fields, naming)};
        if (m.TrackWouldBeReencoded(r)) {
            if (m.Options.ComboFormat == 1)
                names.insert(UploadNameFor(fields, naming, ".m4a"));
            else if (LowerCase(ExtractFileExt(row.FileName)) == ".m4a")
                names.insert(UploadNameFor(fields, naming, ".mp3"));
        }
        for (const std::string& name : names)
            wanted[AnsiUpperCase(Card->UploadFolder() + name)].push_back(rows.size());
        rows.push_back(std::move(row));
    }
    // A card track counts as held only when it is a row's own copy, not for its name alone.
    auto held = [&](const TTrackRowSnapshot& entry) {
        const auto found = wanted.find(AnsiUpperCase(entry.FileName));
        if (found == wanted.end())
            return false;
        for (size_t i : found->second)
            if (IsOwnCardCopy(*Card, entry, rows[i]))
                return true;
        return false;
    };
    // The list's files as a set, made only when the card's tracks are read: a card without a
    // database, or with the one the list knows, needs none, and a large list's set is large.
    std::optional<TFileNameSet> listed;
    const auto isListed = [&](std::string_view p) {
        if (!listed)
            listed.emplace(TrackColumn(m.Model.TrackListHolder, TTrackColumn::FileName));
        return listed->Contains(p);
    };
    // Read from this card, or written to it by this list: known by its print.
    const bool readHere = m.Model.ListReadFromDrive == Card->Drive();
    const TCardDatabaseNow now =
        Card->LookAtDatabase(isListed, held, readHere ? &m.Model.CardDatabasePrint : nullptr);
    if (now.Damaged()) {
        // What it holds that the new one would not: the tracks it names beyond those read.
        const std::string damage =
            now.ReadError.empty()
                ? DatabaseDamageText(m.Messages, Card->DatabaseFile(), now.Scan) + " " +
                      DatabaseTracksReadText(m.Messages, now.Scan, now.TracksRead)
                : m.Messages.Fmt(MessageName::ReadFailed, {now.ReadError});
        if (!m.Ui().AskYesNo(m.Messages.Fmt(MessageName::CardDbDamagedReplace,
                                            {damage, std::string(DamagedDatabaseName)}))) {
            m.Log.AddLog(m.Messages.Text(MessageName::CardDbKept));
            m.Ui().ShowLog();
            return false;
        }
        KeepDamagedAside = true;
        return true;
    }
    if (!readHere) {
        if (now.Lacking > 0 && !m.Ui().AskYesNo(m.Messages.FmtCount(
                                   MessageName::CardNotRead, MessageName::CardNotReadOne,
                                   now.Lacking, {Card->DriveText(), IntToStr(now.Lacking)}))) {
            m.Log.AddLog(m.Messages.Text(MessageName::CardNotReadKept));
            m.Ui().ShowLog();
            return false;
        }
        return true;
    }
    // Unchanged since the list saw it: it holds nothing the list does not know of. Gone
    // since: nothing of it can be lost. Changed, but every track it lists is the list's too:
    // the phone loses none, so there is nothing to ask.
    if (!now.Exists || now.Print() == m.Model.CardDatabasePrint || now.Lacking == 0)
        return true;
    if (!m.Ui().AskYesNo(
            m.Messages.FmtCount(MessageName::CardDbChanged, MessageName::CardDbChangedOne,
                                now.Lacking, {Card->DriveText(), IntToStr(now.Lacking)}))) {
        m.Log.AddLog(m.Messages.Text(MessageName::CardDbChangedKept));
        m.Ui().ShowLog();
        return false;
    }
    return true;
}

// The upload folder actually used, with every level of it. Nothing of the run is written
// through a link on the card, which could lead anywhere: a link in the way of the upload
// folder or of the database stops the run before anything is copied.
bool TUpdateJob::MakeCardReady() {
    TTrackManager& m = Owner;
    try {
        Card->MakeUploadFolder();
    } catch (const ELinkRefused& e) {
        const std::string text = m.Messages.Fmt(MessageName::LinkRefused, {e.Link});
        m.Log.AddLog(text);
        m.Log.AddLog(m.Messages.Text(MessageName::UpdateFailed));
        CardLock.Unlock();
        TellNotStarted(text);
        return false;
    } catch (const Exception&) {
        const std::string text =
            m.Messages.Fmt(MessageName::UploadFolderFailed, {Card->UploadFolder()});
        m.Log.AddLog(text);
        m.Log.AddLog(m.Messages.Text(MessageName::UpdateFailed));
        CardLock.Unlock();
        TellNotStarted(text + "\r" + m.Messages.Text(MessageName::UpdateFailed));
        return false;
    }
    // What a killed run left: its partial copies, and the whole ones no database lists.
    if (const int removed = Card->RemoveLeftovers() + Card->RemoveFilesOfUnfinishedRuns();
        removed > 0)
        m.Log.AddLog(m.Messages.FmtCount(MessageName::LeftoversRemoved,
                                         MessageName::LeftoversRemovedOne, removed,
                                         {IntToStr(removed)}));
    return true;
}

namespace {

// The card file of a row that is already on the card is never overwritten by another
// track's upload: its name is taken before any new one is given. The rows of the deleted
// list keep theirs too, so a restored row finds its own track.
void TakeNamesOnTheCard(const TTrackModel& model, TPhoneCard& card) {
    const std::string uploadKey = AnsiUpperCase(card.UploadFolder());
    for (const TBvMultiStringHolder* table : {&model.TrackListHolder, &model.DeletedHolder}) {
        const TStringList& names = TrackColumn(*table, TTrackColumn::FileName);
        // Read where they lie: a string per name would be the whole column once more.
        for (int r = 0; r < names.Count(); ++r) {
            const std::string_view name = names.View(r);
            if (card.Holds(name) && AnsiUpperCase(ExtractFilePath(name)) == uploadKey)
                card.TakeName(ExtractFileName(name));
        }
    }
}

} // namespace

// Every row not yet on the card becomes a job of one pass: the convert pass's when it is
// re-encoded, else the copy pass's. Each pass makes its own; the convert pass's tracks claim
// their names first, the copy pass claims its own as it copies.
void TUpdateJob::PlanJobs() {
    TTrackManager& m = Owner;
    // Names are claimed only for rows that go onto the card: with every row there already,
    // the names it holds (a hundred thousand, say) are not gathered for nothing.
    const TStringList& files = TrackColumn(m.Model.TrackListHolder, TTrackColumn::FileName);
    bool uploads = false;
    for (int r = 0; r < files.Count() && !uploads; ++r)
        uploads = !Card->Holds(files.View(r));
    if (uploads)
        TakeNamesOnTheCard(m.Model, *Card);
    const TCardNaming naming = NamingOf(m.Options);
    const std::vector<int> positions =
        MasterPlaylistPositions(m.Model.PlaylistTracks[0], m.Model.TrackCount());
    PlanConvertJobs(naming, positions);
    PlanCopyJobs(naming, positions);
}

int64_t TUpdateJob::ListedSizeOf(int row) const {
    std::string sizeText;
    Owner.Model.GetTrackField(row, TTrackColumn::Size, sizeText);
    int64_t listedSize = -1;
    if (!TryStrToInt64(Trim(sizeText), listedSize))
        listedSize = -1;
    return listedSize;
}

// The convert pass's private folder, when it has tracks.
bool TUpdateJob::MakeConvertFolder() {
    Convert.TempFolder.clear();
    if (ConvertJobs.empty())
        return true;
    try {
        // Locked while the run uses it: the start of another instance removes only the
        // folders of runs that have ended.
        Convert.TempFolder = CreateLockedTempFolder(ConvertFolderPrefix, ConvertFolderLock);
    } catch (const Exception& e) {
        const std::string text = Owner.Messages.Fmt(MessageName::EncodeFailed, {e.Message()});
        Owner.Log.AddLog(text);
        Owner.Log.AddLog(Owner.Messages.Text(MessageName::UpdateFailed));
        StopTag = 0;
        CardLock.Unlock();
        TellNotStarted(text + "\r" + Owner.Messages.Text(MessageName::UpdateFailed));
        return false;
    }
    return true;
}

// Room for the database is kept back from the tracks' files: a card filled to its last
// block with tracks would be left with files that no database lists.
void TUpdateJob::KeepRoomForTheDatabase() {
    TTrackManager& m = Owner;
    TDatabaseSnapshot planned = m.Model.Snapshot(m.ListBoxPlayLists.Items);
    planned.PhoneDrive = Card->Drive();
    // The file names the jobs will give their rows, in a column of their own: the other
    // columns stay the list's.
    std::unordered_map<int, std::string> dests;
    auto plan = [&](uint64_t serial, const std::string& dest) {
        const int row = m.Model.RowOfSerial(serial);
        if (row >= 0 && static_cast<size_t>(row) < planned.PackedTracks.size())
            dests[row] = dest;
    };
    for (const TCopyJob& job : CopyJobs)
        plan(job.Serial, Card->UploadFolder() + job.UploadName);
    for (const TConvertJob& job : ConvertJobs)
        plan(job.Serial, job.Dest);
    if (!dests.empty()) {
        auto& column = planned.PackedTracks.Columns[static_cast<size_t>(TTrackColumn::FileName)];
        auto names = std::make_shared<TTextColumn>();
        names->Reserve(column->Count(), column->Chars().size());
        for (int r = 0; r < column->Count(); ++r) {
            const auto dest = dests.find(r);
            names->Add(dest != dests.end() ? std::string_view(dest->second) : column->View(r));
        }
        column = std::move(names);
    }
    Card->KeepRoomForDatabase(planned);
}
