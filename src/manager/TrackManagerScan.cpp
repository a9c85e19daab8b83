// The card file scan: music files on the card that the track list does not hold yet.
// The search runs on the card-read worker; the rows it builds are appended on the GUI
// thread (CardReadJob.cpp).
#include "CardReadJob.h"

#include "AudioKind.h"
#include "Files.h"
#include "RtFileUtils.h"

void SearchCardFiles(TTrackManager& owner, TCardReadJob& job, TFileNameSet& listed,
                     const std::atomic<uint8_t>& cancel,
                     const std::function<void(const std::string&)>& log) {
    job.Card->FindMusicFiles(
        cancel,
        [&](const std::string& path) {
            const int attr = FileGetAttr(path);
            // A folder named like a music file is no track.
            if (attr < 0 || (attr & faDirectory))
                return;
            const TAudioKind kind = AudioKindOf(path);
            if (kind == TAudioKind::Other || listed.Contains(path))
                return;
            try {
                // The row builders read only the file.
                job.Found.push_back(kind == TAudioKind::Mp3 ? owner.BuildMp3Row(path)
                                                            : owner.BuildM4aRow(path, false));
                listed.Add(path);
            } catch (const Exception& e) {
                log(job.Texts.Fmt(MessageName::CouldNotAdd, {path, e.Message()}));
            }
        },
        [&](const std::string& link) { log(job.Texts.Fmt(MessageName::LinkSkipped, {link})); });
}

void TTrackManager::btnScanMobileClick() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy() || FloppyGuard(*this))
        return;
    auto job = LockedCardJob(*this, TRunKind::FileScan);
    if (!job)
        return;
    job->Listed = ColumnOf(Model.TrackListHolder, TTrackColumn::FileName);
    TCardReadJob::Start(*this, std::move(job));
}
