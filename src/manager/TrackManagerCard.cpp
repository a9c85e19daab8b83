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
    m.Register("db_not_whole", "The database %s is damaged (%s): only its first %s of %s bytes "
                               "could be read as whole records.");
    m.Register("db_damaged", "The database %s is damaged (%s).");
    m.Register("db_tracks_read", "%s tracks were read of the %s its track list names.");
    m.Register("db_no_track_list", "No track list was found in it; %s tracks were read.");
    m.Register("db_replaced_later", "An update asks before it replaces the file, and keeps the "
                                    "old one on the card as %s.");
    m.Register("db_damage_empty", "the file is empty");
    m.Register("db_damage_no_header", "it does not begin with a database header");
    m.Register("db_damage_cut", "it ends inside a record");
    m.Register("db_damage_short", "it ends before all the records it states");
    m.Register("db_damage_unexpected", "a record stands where another kind belongs");
    m.Register("db_damage_length", "a record's length does not fit the record that holds it");
    m.Register("db_damage_count", "a record holds more or fewer records than it states");
    m.Register("db_damage_trailing", "bytes follow the end its header states");
}

std::string DatabaseDamageText(const TManagerMessages& msg, const std::string& path,
                               const TScanResult& scan) {
    const TDatabaseVerdict& v = scan.Structure;
    std::string_view reason;
    switch (v.Damage) {
    case TDatabaseDamage::None:
        return {};
    case TDatabaseDamage::Empty:
        reason = "db_damage_empty";
        break;
    case TDatabaseDamage::NoHeader:
        reason = "db_damage_no_header";
        break;
    case TDatabaseDamage::CutShort:
        // Whole records to its last byte, but fewer than its counts state.
        reason = v.WholeBytes >= scan.Size ? "db_damage_short" : "db_damage_cut";
        break;
    case TDatabaseDamage::UnexpectedRecord:
        reason = "db_damage_unexpected";
        break;
    case TDatabaseDamage::BadLength:
        reason = "db_damage_length";
        break;
    case TDatabaseDamage::CountDisagrees:
        reason = "db_damage_count";
        break;
    case TDatabaseDamage::TrailingBytes:
        reason = "db_damage_trailing";
        break;
    }
    // How far it read says nothing when it read every byte, or there was none.
    if (v.WholeBytes >= scan.Size)
        return msg.Fmt("db_damaged", {path, msg.Text(reason)});
    return msg.Fmt("db_not_whole", {path, msg.Text(reason),
                                    IntToStr(static_cast<int64_t>(v.WholeBytes)),
                                    IntToStr(static_cast<int64_t>(scan.Size))});
}

std::string DatabaseTracksReadText(const TManagerMessages& msg, const TScanResult& scan,
                                   int tracksRead) {
    if (scan.Structure.TracksListed < 0)
        return msg.Fmt("db_no_track_list", {IntToStr(tracksRead)});
    return msg.Fmt("db_tracks_read",
                   {IntToStr(tracksRead), IntToStr(scan.Structure.TracksListed)});
}

// One card, one run: the lock is taken before a read's reset
// and held until the job has ended.
std::shared_ptr<TCardReadJob> LockedCardJob(TTrackManager& m, TTrackManager::TRunKind kind) {
    auto job = std::make_shared<TCardReadJob>(RunsOf(m), kind);
    if (!LockCard(m, job->CardLock))
        return nullptr;
    // What a killed update left goes before the card is read: a scan would take its copies
    // for the card's own tracks.
    const TPhoneCard card(m.Model.PhoneDrive, m.Model.UploadPath);
    if (const int removed = card.RemoveLeftovers() + card.RemoveFilesOfUnfinishedRuns();
        removed > 0)
        m.Log.AddLog(m.Messages.Fmt("leftovers_removed", {IntToStr(removed)}));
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
