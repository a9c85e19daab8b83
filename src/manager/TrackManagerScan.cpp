// The card file scan: music files on the card that the track list does not hold yet.
// The search runs on the card-read worker; the rows it builds are appended on the GUI
// thread (CardReadJob.cpp).
#include "CardReadJob.h"

#include "AudioKind.h"
#include "Files.h"
#include "FolderSearch.h"
#include "RtFileUtils.h"
#include "SafeFiles.h"

#include <optional>
#include <set>

void SearchCardFiles(TTrackManager& owner, TCardReadJob& job, TFileNameSet& listed,
                     const std::atomic<uint8_t>& cancel,
                     const std::function<void(const std::string&)>& log) {
    const std::string root = std::string(1, job.Drive) + ":\\";
    auto add = [&](const std::string& path) {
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
            log(job.Texts.Fmt("could_not_add", {path, e.Message()}));
        }
    };
    // A file reached through a symbolic link may lie anywhere on the computer, and the
    // phone would never find it. Each link is said once.
    std::set<std::string> saidLinks;
    std::optional<TContainedRoot> drive;
    try {
        drive = TContainedRoot::OfDrive(root);
    } catch (const Exception&) {
        return; // a drive that is not there has nothing to find
    }
    auto onTheCard = [&](const std::string& path) {
        std::string link;
        try {
            link = drive->FirstLink(path);
        } catch (const Exception&) {
            return false;
        }
        if (link.empty())
            return true;
        if (saidLinks.insert(link).second)
            log(job.Texts.Fmt("link_skipped", {link}));
        return false;
    };
    TStringList list;
    for (const char* folder : {"iTunes", "mobile"}) {
        list.Clear();
        if (!onTheCard(root + folder))
            continue;
        FindMusicFilesRecursive(root + folder + "\\", list);
        for (int i = 0; i < list.Count() && !cancel; ++i)
            if (onTheCard(list[i]))
                add(list[i]);
    }
    for (const TAudioKind kind : {TAudioKind::Mp3, TAudioKind::M4a}) {
        if (cancel)
            break;
        FindFilesByExt(root, AudioKindExtension(kind).substr(1), list);
        for (int i = 0; i < list.Count() && !cancel; ++i)
            if (onTheCard(root + list[i]))
                add(root + list[i]);
    }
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
