// The card's commands: "Read iTunesDB", "Scan mobile", the dead-file check and deleting the
// card's database folder. Each read makes a card-read job (CardReadJob.h) and starts it.
#include "CardReadJob.h"

#include "RtFileUtils.h"

namespace {

constexpr std::string_view ReadFailedName = "read_failed";
constexpr std::string_view ExtraPlaylistsName = "extra_playlists";
constexpr std::string_view DbCutShortName = "db_cut_short";
constexpr std::string_view DamagedRecordsName = "db_damaged_records";
constexpr std::string_view LeftOutName = "db_left_out";
constexpr std::string_view DroppedItemsName = "db_dropped_items";
constexpr std::string_view MasterCutName = "db_master_cut";
constexpr std::string_view CutPlaylistName = "db_cut_playlist";

} // namespace

void RegisterCardMessages(TManagerMessages& m) {
    m.Register(ReadFailedName, "Could not read the database of the mobile phone: %s");
    m.Register(ExtraPlaylistsName, "The database holds more than 101 playlists; %s were left out.");
    m.Register(DbCutShortName, "The database ends early; the tracks before the damage were read.");
    m.Register(DamagedRecordsName,
               "%s damaged records of the database were skipped; the rest was read.");
    m.Register(LeftOutName,
               "%s tracks were left out: their location climbs out of its folder with \"..\" "
               "(the first: %s). %s playlist items that belong to no playlist were dropped.");
    m.Register(DroppedItemsName, "%s playlist items that belong to no playlist were dropped.");
    m.Register(MasterCutName, "The database ends inside its master playlist; it is \"%s\" "
                              "again, with every track.");
    m.Register(CutPlaylistName, "A playlist cut short before its name was left out (%s of its "
                                "items had been read).");
    m.Register("card_absent", "The memory card %s is not there.");
    m.Register("no_phone_drive", "No phone drive is chosen.");
    m.Register("card_read_stopped", "Reading the memory card was stopped.");
    m.Register("could_not_add", "Could not add %s: %s");
    m.Register("delete_phone_db",
               "Delete the database of the mobile phone? The folder %s and everything in it "
               "are deleted for good.");
    m.Register("delete_phone_db_failed", "Could not delete the folder %s.");
    m.Register("link_refused", "%s on the memory card is a symbolic link to another place; "
                               "Brisvane writes and deletes nothing through it.");
    m.Register("card_in_use", "The memory card %s is being used by another run of Brisvane. "
                              "Try again when it has finished.");
    m.Register("link_skipped", "%s on the memory card is a symbolic link to another place; "
                               "the files behind it were not taken as the card's.");
}

// One card, one run: the lock is taken before a read's reset
// and held until the job has ended.
std::shared_ptr<TCardReadJob> LockedCardJob(TTrackManager& m, TTrackManager::TRunKind kind) {
    auto job = std::make_shared<TCardReadJob>(RunsOf(m), kind);
    if (!LockCard(m, job->CardLock))
        return nullptr;
    return job;
}

// ---- Commands --------------------------------------------------------------------

namespace {

// "Read iTunesDB" and "Scan" start alike; only the kind of run differs.
void StartCardRead(TTrackManager& m, TTrackManager::TRunKind kind) {
    BV_ASSERT_GUI_THREAD();
    if (m.RefuseWhileBusy() || FloppyGuard(m))
        return;
    auto job = LockedCardJob(m, kind);
    if (!job)
        return;
    m.btnResetProgClick();
    TCardReadJob::Start(m, std::move(job));
}

} // namespace

void TTrackManager::ReadiTuneDB1Click() {
    StartCardRead(*this, TRunKind::Read);
}

void TTrackManager::btnScanClick() {
    StartCardRead(*this, TRunKind::Scan);
}

void TTrackManager::Checkforbadfiles1Click() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy())
        return;
    auto job = LockedCardJob(*this, TRunKind::DeadCheck);
    if (!job)
        return;
    job->Listed = ColumnOf(Model.TrackListHolder, TTrackColumn::FileName);
    for (int r = 0; r < Model.TrackCount(); ++r)
        job->CheckSerials.push_back(Model.RowSerial(r));
    TCardReadJob::Start(*this, std::move(job));
}

void TTrackManager::DeletephoneDB1Click() {
    BV_ASSERT_GUI_THREAD();
    if (RefuseWhileBusy() || FloppyGuard(*this))
        return;
    const TPhoneCard card(Model.PhoneDrive);
    const std::string folder = ExcludeTrailingPathDelimiter(card.DatabaseFolder());
    if (!card.HasDatabaseFolder())
        return;
    if (!ui_.AskYesNo(Messages.Fmt("delete_phone_db", {folder})))
        return;
    TFolderLock lock;
    if (!LockCard(*this, lock))
        return;
    // Opened level by level from the card's root: a link on the way, which could lead
    // to any folder of the computer, is refused; the folder itself, when it is a link,
    // goes as a link.
    bool deleted = false;
    try {
        deleted = card.DeleteDatabaseFolder();
    } catch (const ELinkRefused& e) {
        const std::string text = Messages.Fmt("link_refused", {e.Link});
        Log.AddLog(text);
        ui_.ShowWarning(text);
        return;
    }
    if (!deleted)
        ui_.ShowWarning(Messages.Fmt("delete_phone_db_failed", {folder}));
}

void TTrackManager::ParseiTunesDB1Click() {
    BV_ASSERT_GUI_THREAD();
    // The inspector window belongs to the windows layer, which shows it.
}
