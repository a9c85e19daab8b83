// "Update mobile": the command, and the message texts of the update's steps. The steps
// themselves are the update job's (UpdateJob.h), one file each.
#include "UpdateJob.h"

#include "RtFileUtils.h"
#include "SafeFiles.h"

void RegisterUpdateMessages(TManagerMessages& m) {
    using namespace UpdateMessage;
    m.Register(CopyFailedName, "Copying failed: %s");
    m.Register(EncodeFailedName, "Encoding failed: %s");
    m.Register(ConvertFileFailedName, "Could not convert %s: %s");
    m.Register(UpdateFailedName,
               "Update failed. The database on the mobile phone was not changed.");
    m.Register(UpdateStoppedName,
               "Update stopped. The database on the mobile phone was not changed.");
    m.Register(CardAbsentName, "The memory card %s is not there.");
    m.Register(FileMissingName, "File not found, skipped: %s");
    m.Register(UploadFolderName, "Could not create the folder %s on the memory card.");
    m.Register(LeftOutName, "%s is not on the mobile phone and was left out of the database.");
    m.Register(BuildFailedName, "Could not write iTunesDB: %s");
    m.Register(TooLargeName,
               "%s was left out of the database: its size of %s bytes is more than the phone's "
               "database can describe.");
    m.Register(EncoderExitName, "The encoder failed (exit code %s). %s");
    m.Register(NotAllCopiedName, "%s of %s files could not be copied.");
    m.Register(NotAllEncodedName, "%s of %s files could not be encoded.");
    m.Register(NoLongerMusicName, "%s changed since it was added and is no readable MP3 or "
                                  "M4A file any more; it was left out.");
    m.Register(NoAudioFramesName,
               "%s holds no MPEG audio frame that a player could play; it was left out.");
    m.Register("not_audio", "The encoder's output is no audio: %s");
    m.Register("upload_path_chars",
               "\"%s\" cannot be the upload folder: names on a memory card cannot hold "
               "< > : \" | ? * or control characters (it holds %s).");
    m.Register("encoder_unusable", "The encoder \"%s\" cannot be used: %s. Choose it in the "
                                   "options (\"Path to LAME:\").");
    m.Register("card_not_read",
               "The track list was not read from the memory card %s, and its database lists %s "
               "tracks the list does not hold. Updating now removes them from the phone's list; "
               "their files stay on the card unless a track of the same name takes their "
               "place. Update anyway?");
    m.Register("card_not_read_kept", "Nothing was changed. Use \"Read iTunesDB\" to take the "
                                     "card's tracks into the track list, then update.");
    m.Register("card_db_changed",
               "The database on the memory card %s was changed since this track list was read "
               "from it or written to it, perhaps by another Brisvane window. Updating now "
               "replaces it with this list's database, and the phone loses %s tracks from its "
               "list that this list does not hold (their files stay on the card). Update anyway?");
    m.Register("card_db_changed_kept",
               "Nothing was changed. Use \"Read iTunesDB\" to take the card's database as it "
               "is now into the track list, then update.");
    m.Register("card_db_damaged_replace",
               "%s Updating replaces it with this track list's database; the old file is kept "
               "on the card as %s. Update anyway?");
    m.Register("card_db_kept", "Nothing was changed: the card's damaged database stays as it is.");
    m.Register("db_kept_aside", "The damaged database was kept on the memory card as %s.");
    m.Register("source_unreadable", "%s cannot be read (%s); it was left out.");
    m.Register("no_playable_audio", "%s holds no playable audio (%s); it was left out.");
    m.Register(CopiedAsIsName, "%s could not be re-encoded, so it was copied as it is: %s");
    m.Register(EncodedTooShortName,
               "the encoded file plays %s s, its source %s s");
    m.Register("tracks_missing", "The mobile phone was updated, but %s tracks are missing from "
                                 "it: they could not be copied, encoded or did not fit (see the "
                                 "log).");
    m.Register("gone_from_card", "%s is not on the memory card and was left out of the database.");
    m.Register("stop_to_close",
               "The mobile phone is being worked on. Stop it and close the program?");
    m.Register("not_ended", "These did not end in time: %s.");
    m.Register("leftovers_removed",
               "%s files left on the memory card by an interrupted run were removed.");
    m.Register("run_files_removed", "%s files this run put on the memory card were removed "
                                    "again: no database on the card lists them.");
    m.Register("kept_card_copy", "%s stays on the mobile phone: the copy already on the "
                                 "memory card was kept.");
    m.Register("source_changed", "%s changed while it was being copied (%s); it was left "
                                 "out. Update again once nothing writes to it.");
    m.Register("not_there_after_copy", "%s is not on the memory card after its copy");
    m.Register("no_playing_time", "%s: its playing time cannot be read, so it cannot be "
                                  "re-encoded; it was left out.");
}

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
