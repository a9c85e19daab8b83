// "Update mobile": the command. The steps themselves are the update job's (UpdateJob.h), one
// file each.
#include "UpdateJob.h"

#include "RtFileUtils.h"
#include "SafeFiles.h"

void RemoveEncoderFoldersOfEndedRuns() {
    const std::string prefix = std::string(ConvertFolderPrefix) + "-";
    try {
        RemoveUnlockedLeftoverFolders(ToLinuxPath(GetTempFolder()), [&](const std::string& name) {
            return name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0;
        });
    } catch (const Exception&) {
        // A temporary folder that cannot be read keeps what it has.
    }
}

void TTrackManager::btnUpdateMobileClick() {
    BV_ASSERT_GUI_THREAD();
    auto& runs = RunsOf(*this);
    if (RefuseWhileBusy() || FloppyGuard(*this))
        return;
    auto job = std::make_shared<TUpdateJob>(runs);
    if (!job->Plan())
        return;
    job->Running = true;
    ui_.SetDriveSelectorEnabled(false);
    runs.BeginRun(job);
    job->Start();
}
