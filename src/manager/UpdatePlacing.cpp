// What the update puts on the card and what it keeps there: every file it places is named
// in the card's journal first (CardPlacing.h), and when the run ends every such file that
// no database lists goes again, its row pointing at the PC once more. Where a track's new
// copy cannot be placed, the copy the card's database already lists for it stays.
#include "UpdateJob.h"

#include "Files.h"
#include "RtFileUtils.h"
#include "SafeFiles.h"

#include <sys/stat.h>

using namespace UpdateMessage;

namespace {

std::string Key(const std::string& text) {
    return AnsiUpperCase(Trim(text));
}

} // namespace

const TTrackRowSnapshot* CardCopyOfRow(const TCardListing& listing, const TTrackRowSnapshot& row,
                                       const std::string& uploadFolder,
                                       const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const std::string path = uploadFolder + name;
        const auto found = listing.find(AnsiUpperCase(path));
        if (found == listing.end())
            continue;
        const TTrackRowSnapshot& entry = found->second;
        // The same track: the database lists it under the row's artist and title (a
        // re-encoded copy is another file), or it is the very file of the row's source.
        if ((Key(entry.Artist) == Key(row.Artist) && Key(entry.Title) == Key(row.Title)) ||
            SameFileThere(row.FileName, path))
            return &entry;
    }
    return nullptr;
}

int CardTracksTheListLacks(TTrackModel& model, char drive, const std::string& uploadFolder,
                           const std::vector<TRowUpload>& rows) {
    const std::optional<TCardListing> listing = ReadCardListing(drive);
    if (!listing || listing->empty())
        return 0;
    const TFileNameSet listed(TrackColumn(model.TrackListHolder, TTrackColumn::FileName));
    std::set<std::string> held;
    for (const TRowUpload& r : rows)
        if (const TTrackRowSnapshot* copy = CardCopyOfRow(*listing, r.Row, uploadFolder, r.Names))
            held.insert(AnsiUpperCase(copy->FileName));
    int lacking = 0;
    for (const auto& [key, entry] : *listing)
        if (!listed.Contains(entry.FileName) && held.count(key) == 0 && FileExists(entry.FileName))
            ++lacking;
    return lacking;
}

// ---- The run's own files ---------------------------------------------------------------

void TUpdateJob::StartPlacing() {
    TTrackManager& m = Owner;
    struct stat st {};
    try {
        if (::stat(ResolvePath(DriveText(PhoneDrive) + "\\").c_str(), &st) == 0)
            CardDevice = static_cast<uint64_t>(st.st_dev);
    } catch (const Exception&) {
        // An unmapped drive: CardFree says it is not there.
    }
    Placing = std::make_unique<TPlacingJournal>(PhoneDrive);
    RowsBefore.clear();
    auto remember = [&](uint64_t serial) {
        const int row = m.Model.RowOfSerial(serial);
        if (row < 0)
            return;
        TTrackRowSnapshot before;
        m.Model.GetTrackField(row, TTrackColumn::FileName, before.FileName);
        m.Model.GetTrackField(row, TTrackColumn::Size, before.Size);
        m.Model.GetTrackField(row, TTrackColumn::Time, before.Time);
        m.Model.GetTrackField(row, TTrackColumn::BitRate, before.BitRate);
        RowsBefore[serial] = std::move(before);
    };
    for (const TCopyJob& job : CopyJobs)
        remember(job.Serial);
    for (const TConvertJob& job : ConvertJobs)
        remember(job.Serial);
}

std::function<void(const std::string&, int64_t, const struct timespec&)>
TUpdateJob::RecordPlacing() {
    TPlacingJournal* journal = Placing.get();
    if (!journal)
        return {};
    return [journal](const std::string& dest, int64_t size, const struct timespec& modified) {
        journal->Add(dest, size, modified);
    };
}

void TUpdateJob::FindCardCopies() {
    TTrackManager& m = Owner;
    const std::optional<TCardListing> listing = ReadCardListing(PhoneDrive);
    if (!listing || listing->empty())
        return;
    auto rowOf = [&](uint64_t serial, TTrackRowSnapshot& row) {
        const int r = m.Model.RowOfSerial(serial);
        if (r < 0)
            return false;
        m.Model.GetTrackField(r, TTrackColumn::Artist, row.Artist);
        m.Model.GetTrackField(r, TTrackColumn::Title, row.Title);
        m.Model.GetTrackField(r, TTrackColumn::FileName, row.FileName);
        return true;
    };
    auto copyOf = [&](const TTrackRowSnapshot& row,
                      const std::string& dest) -> std::optional<TTrackRowSnapshot> {
        if (AnsiUpperCase(ExtractFilePath(dest)) != AnsiUpperCase(UploadFolder))
            return std::nullopt;
        const TTrackRowSnapshot* copy =
            CardCopyOfRow(*listing, row, UploadFolder, {ExtractFileName(dest)});
        return copy ? std::optional<TTrackRowSnapshot>(*copy) : std::nullopt;
    };
    TTrackRowSnapshot row;
    for (TCopyJob& job : CopyJobs)
        if (rowOf(job.Serial, row))
            job.CardCopy = copyOf(row, UploadFolder + job.UploadName);
    for (TConvertJob& job : ConvertJobs) {
        if (!rowOf(job.Serial, row))
            continue;
        job.CardCopy = copyOf(row, job.Dest);
        if (!job.CardCopy && !job.AsIsDest.empty())
            job.CardCopy = copyOf(row, job.AsIsDest);
    }
}

bool TUpdateJob::KeepCardCopy(const std::optional<TTrackRowSnapshot>& cardCopy,
                              const std::string& dest, uint64_t serial, const std::string& why) {
    if (!cardCopy || AnsiUpperCase(cardCopy->FileName) != AnsiUpperCase(dest))
        return false;
    try {
        if (!FileExists(cardCopy->FileName))
            return false;
    } catch (const Exception&) {
        return false;
    }
    if (!why.empty())
        Runs.PostLog(why);
    Runs.PostLog(Texts.Fmt("kept_card_copy", {cardCopy->FileName}));
    Runs.Post([this, serial, copy = *cardCopy](TTrackManager& m) {
        ++KeptCardCopies;
        const int row = m.Model.RowOfSerial(serial);
        if (row < 0)
            return;
        auto& t = m.Model.TrackListHolder;
        TrackColumn(t, TTrackColumn::FileName).Put(row, copy.FileName);
        TrackColumn(t, TTrackColumn::Size).Put(row, copy.Size);
        TrackColumn(t, TTrackColumn::Time).Put(row, copy.Time);
        if (!copy.BitRate.empty())
            TrackColumn(t, TTrackColumn::BitRate).Put(row, copy.BitRate);
    });
    return true;
}

// GUI thread, at the run's end with the card still locked. The database now on the card
// is the run's (when it was written) or the one before: a file the run placed that it does
// not list goes, and a row that pointed at it points at its PC file again.
void TUpdateJob::EndPlacing() {
    if (!Placing)
        return;
    TTrackManager& m = Owner;
    std::vector<TPlacedFile> placed = Placing->Added();
    Placing.reset();
    std::set<std::string> listed;
    bool listingKnown = true;
    if (BuildWritten) {
        for (const TTrackRowSnapshot& row : BuildSnapshot.Tracks)
            listed.insert(AnsiUpperCase(row.FileName));
    } else if (CardPresent()) {
        // The journal on the card also names what this run began to place.
        for (TPlacedFile& f : ReadPlacingJournal(PhoneDrive))
            placed.push_back(std::move(f));
        if (const std::optional<TCardListing> listing = ReadCardListing(PhoneDrive))
            for (const auto& [key, row] : *listing)
                listed.insert(key);
        else
            listingKnown = false;
    } else {
        listingKnown = false;
    }
    if (placed.empty()) {
        if (listingKnown)
            ClearPlacingJournal(PhoneDrive);
        return;
    }
    int removed = 0;
    bool complete = listingKnown && CardPresent();
    std::vector<std::string> unlisted;
    if (complete) {
        unlisted = RemoveUnlistedPlacedFiles(PhoneDrive, placed, listed, removed, complete);
    } else {
        // The card is gone or its database unreadable: the files stay for the next run to
        // judge, but no row may point at a file the card's database does not list.
        for (const TPlacedFile& f : placed)
            if (listed.count(AnsiUpperCase(DriveText(PhoneDrive) + f.Path)) == 0)
                unlisted.push_back(DriveText(PhoneDrive) + f.Path);
    }
    if (complete)
        ClearPlacingJournal(PhoneDrive);
    if (removed > 0)
        m.Log.AddLog(m.Messages.Fmt("run_files_removed", {IntToStr(removed)}));
    // The rows go back to their PC files, as they were before the run.
    std::set<std::string> gone;
    for (const std::string& path : unlisted)
        gone.insert(AnsiUpperCase(path));
    for (const auto& [serial, before] : RowsBefore) {
        const int row = m.Model.RowOfSerial(serial);
        if (row < 0)
            continue;
        std::string now;
        m.Model.GetTrackField(row, TTrackColumn::FileName, now);
        if (gone.count(AnsiUpperCase(now)) == 0)
            continue;
        auto& t = m.Model.TrackListHolder;
        TrackColumn(t, TTrackColumn::FileName).Put(row, before.FileName);
        TrackColumn(t, TTrackColumn::Size).Put(row, before.Size);
        TrackColumn(t, TTrackColumn::Time).Put(row, before.Time);
        TrackColumn(t, TTrackColumn::BitRate).Put(row, before.BitRate);
    }
}
