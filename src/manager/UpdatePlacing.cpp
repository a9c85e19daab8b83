// What the update puts on the card and what it keeps there: every file the run places is
// named in the card's journal first (CardFiles.h), and when the run ends every such file
// that no database lists goes again, its row pointing at the PC once more. Where a track's
// new copy cannot be placed, the copy the card's database already lists for it stays.
#include "UpdateJob.h"

#include "Files.h"
#include "RtFileUtils.h"

namespace {

std::string Key(const std::string& text) {
    return AnsiUpperCase(Trim(text));
}

} // namespace

bool IsOwnCardCopy(const TPhoneCard& card, const TTrackRowSnapshot& entry,
                   const TTrackRowSnapshot& row) {
    return (Key(entry.Artist) == Key(row.Artist) && Key(entry.Title) == Key(row.Title)) ||
           card.SameFileThere(row.FileName, entry.FileName);
}

// ---- The run's own files ---------------------------------------------------------------

void TUpdateJob::StartPlacing() {
    TTrackManager& m = Owner;
    Card->BeginPlacing();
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

// GUI thread, at the run's end with the card still locked. The database now on the card
// is the run's (when it was written) or the one before: a file the run placed that it does
// not list goes, and a row that pointed at it points at its PC file again.
void TUpdateJob::EndPlacing() {
    if (!Card)
        return;
    TTrackManager& m = Owner;
    int removed = 0;
    const std::vector<std::string> unlisted =
        Card->EndPlacing(BuildWritten ? &BuildSnapshot : nullptr, removed);
    if (removed > 0)
        m.Log.AddLog(m.Messages.FmtCount(MessageName::RunFilesRemoved,
                                         MessageName::RunFilesRemovedOne, removed,
                                         {IntToStr(removed)}));
    std::set<std::string> gone;
    for (const std::string& path : unlisted)
        gone.insert(AnsiUpperCase(path));
    if (gone.empty())
        return;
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

// ---- The card's own copies ---------------------------------------------------------------

void TUpdateJob::FindCardCopies() {
    TTrackManager& m = Owner;
    const std::optional<TCardListing> listing = Card->Listing();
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
    auto copyAt = [&](const TTrackRowSnapshot& row,
                      const std::string& dest) -> std::optional<TTrackRowSnapshot> {
        const auto found = listing->find(AnsiUpperCase(dest));
        if (found == listing->end() || !IsOwnCardCopy(*Card, found->second, row))
            return std::nullopt;
        return found->second;
    };
    TTrackRowSnapshot row;
    for (TCopyJob& job : CopyJobs)
        if (rowOf(job.Serial, row))
            job.CardCopy = copyAt(row, Card->UploadFolder() + job.UploadName);
    for (TConvertJob& job : ConvertJobs) {
        if (!rowOf(job.Serial, row))
            continue;
        job.CardCopy = copyAt(row, job.Dest);
        if (!job.CardCopy && !job.AsIsDest.empty())
            job.CardCopy = copyAt(row, job.AsIsDest);
    }
}

bool TUpdateJob::KeepCardCopy(const std::optional<TTrackRowSnapshot>& cardCopy,
                              const std::string& dest, uint64_t serial, const std::string& why) {
    if (!cardCopy || AnsiUpperCase(cardCopy->FileName) != AnsiUpperCase(dest) ||
        !Card->FileThere(cardCopy->FileName))
        return false;
    if (!why.empty())
        Runs.PostLog(why);
    Runs.PostLog(Texts.Fmt(MessageName::KeptCardCopy, {cardCopy->FileName}));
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
