// The card's commands: "Read iTunesDB", "Scan mobile", the dead-file check and deleting the
// card's database folder. Each read makes a card-read job (CardReadJob.h) and starts it.
#include "CardReadJob.h"

#include "RtFileUtils.h"

std::string DatabaseDamageText(const TManagerMessages& msg, const std::string& path,
                               const TScanResult& scan) {
    const TDatabaseVerdict& v = scan.Structure;
    std::string_view reason;
    switch (v.Damage) {
    case TDatabaseDamage::None:
        return {};
    case TDatabaseDamage::Empty:
        reason = MessageName::DbDamageEmpty;
        break;
    case TDatabaseDamage::NoHeader:
        reason = MessageName::DbDamageNoHeader;
        break;
    case TDatabaseDamage::CutShort:
        // Whole records to its last byte, but fewer than its counts state.
        reason = v.WholeBytes >= scan.Size ? MessageName::DbDamageShort : MessageName::DbDamageCut;
        break;
    case TDatabaseDamage::UnexpectedRecord:
        reason = MessageName::DbDamageUnexpected;
        break;
    case TDatabaseDamage::BadLength:
        reason = MessageName::DbDamageLength;
        break;
    case TDatabaseDamage::CountDisagrees:
        reason = MessageName::DbDamageCount;
        break;
    case TDatabaseDamage::TrailingBytes:
        reason = MessageName::DbDamageTrailing;
        break;
    }
    // How far it read says nothing when it read every byte, or there was none.
    if (v.WholeBytes >= scan.Size)
        return msg.Fmt(MessageName::DbDamaged, {path, msg.Text(reason)});
    return msg.Fmt(MessageName::DbNotWhole, {path, msg.Text(reason),
                                    IntToStr(static_cast<int64_t>(v.WholeBytes)),
                                    IntToStr(static_cast<int64_t>(scan.Size))});
}

std::string DatabaseTracksReadText(const TManagerMessages& msg, const TScanResult& scan,
                                   int tracksRead) {
    if (scan.Structure.TracksListed < 0)
        return msg.FmtCount(MessageName::DbNoTrackList, MessageName::DbNoTrackListOne,
                            tracksRead, {IntToStr(tracksRead)});
    return msg.FmtCount(MessageName::DbTracksRead, MessageName::DbTracksReadOne, tracksRead,
                   {IntToStr(tracksRead), IntToStr(scan.Structure.TracksListed)});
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
    if (!ui_.AskYesNo(Messages.Fmt(MessageName::DeletePhoneDb, {folder})))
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
        const std::string text = Messages.Fmt(MessageName::LinkRefused, {e.Link});
        Log.AddLog(text);
        ui_.ShowWarning(text);
        return;
    }
    if (!deleted)
        ui_.ShowWarning(Messages.Fmt(MessageName::DeletePhoneDbFailed, {folder}));
}

void TTrackManager::ParseiTunesDB1Click() {
    BV_ASSERT_GUI_THREAD();
    // The inspector window belongs to the windows layer, which shows it.
}
