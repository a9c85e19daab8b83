// The phone's memory card, the one door to it (PhoneCard.h).
#include "PhoneCard.h"

#include "AudioKind.h"
#include "CardDatabaseReader.h"
#include "DatabaseFile.h"
#include "Drives.h"
#include "Files.h"
#include "FolderSearch.h"
#include "RtFileUtils.h"
#include "ScopeExit.h"
#include "TrackManager.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t MaxCardNameBytes = 255;
constexpr size_t MaxCardNameUnits = 255;
constexpr std::string_view CardRefusedCharacters = "\"*/:<>?\\|";

// The length of the UTF-8 sequence that starts text at i and its code point; 0 when the
// bytes there are no well-formed sequence.
size_t Utf8Sequence(std::string_view text, size_t i, char32_t& code) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    size_t length;
    if (b < 0x80) {
        code = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        code = b & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool RefusedOnTheCard(char32_t code) {
    return code < 0x20 || code == 0x7F ||
           (code < 0x80 &&
            CardRefusedCharacters.find(static_cast<char>(code)) != std::string_view::npos);
}

std::string WithoutTrailingDotsAndBlanks(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Cuts text to at most bytes bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t bytes) {
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The extension the name ends with, when it is short enough to be one.
size_t ExtensionStart(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= 16)
        return dot;
    return name.size();
}

} // namespace

// ---- Names on the card --------------------------------------------------------------------

std::string CardFileName(std::string_view escapedName) {
    // A source's ":" or "\\" travels escaped in its path: it is the character again, and is
    // refused below; an escaped byte that is no UTF-8 is no character a card can hold.
    const std::string wanted = ShownName(escapedName);
    std::string name;
    name.reserve(wanted.size());
    for (size_t i = 0; i < wanted.size();) {
        char32_t code = 0;
        const size_t length = Utf8Sequence(wanted, i, code);
        if (length == 0 || RefusedOnTheCard(code) || IsNameEscape(code)) {
            name += '_';
            i += length == 0 ? 1 : length;
        } else {
            name.append(wanted.substr(i, length));
            i += length;
        }
    }
    name = WithoutTrailingDotsAndBlanks(std::move(name));
    // A UTF-16 unit takes one byte of UTF-8 at least, so a name within 255 bytes is within
    // 255 units as well.
    if (name.size() > MaxCardNameBytes) {
        const size_t dot = ExtensionStart(name);
        const std::string ext = name.substr(dot);
        name = WithoutTrailingDotsAndBlanks(
                   CutUtf8(name.substr(0, dot), MaxCardNameBytes - ext.size())) +
               ext;
    }
    return name.empty() ? std::string("_") : name;
}

bool IsCardFileName(std::string_view name) {
    if (name.empty() || name.back() == '.' || name.back() == ' ')
        return false;
    size_t units = 0;
    for (size_t i = 0; i < name.size();) {
        char32_t code = 0;
        const size_t length = Utf8Sequence(name, i, code);
        if (length == 0 || RefusedOnTheCard(code))
            return false;
        units += code >= 0x10000 ? 2 : 1;
        i += length;
    }
    return units <= MaxCardNameUnits;
}

std::string UploadNameFor(const TUploadNameFields& fields, const TCardNaming& naming,
                          std::string_view newExt) {
    std::string name = ExtractFileName(fields.FileName);
    if (naming.Rename) {
        try {
            name = MakeUploadName(naming.Template, fields, naming.KbpsCaption);
        } catch (const Exception&) {
            // Its own name stands.
        }
        // Whatever the template, the file keeps the track's extension, or the phone would
        // not know it for a track.
        const std::string ext = ExtractFileExt(fields.FileName);
        if (!AnsiSameText(ExtractFileExt(name), ext))
            name += ext;
    }
    if (!newExt.empty())
        name = ChangeFileExt(name, std::string(newExt));
    return CardFileName(name);
}

// ---- Free space handed out to a run --------------------------------------------------------

namespace {

int64_t WholeBlocks(int64_t size, int64_t block) {
    if (block <= 1 || size <= 0 || size > std::numeric_limits<int64_t>::max() - block)
        return size;
    return (size + block - 1) / block * block;
}

// The framework's drive number: 1 for "A" to 26 for "Z"; 0 (not a drive) otherwise.
int DriveNumber(char driveLetter) {
    if (driveLetter >= 'a' && driveLetter <= 'z')
        driveLetter = static_cast<char>(driveLetter - 'a' + 'A');
    if (driveLetter < 'A' || driveLetter > 'Z')
        return 0;
    return driveLetter - 'A' + 1;
}

} // namespace

bool TSpaceReservation::Reserve(int64_t free, int64_t size) {
    std::lock_guard<std::mutex> guard(lock_);
    size = WholeBlocks(size, block_);
    if (free < 0 || free - reserved_ - keptBack_ < size)
        return false;
    reserved_ += size;
    return true;
}

void TSpaceReservation::Release(int64_t size) {
    std::lock_guard<std::mutex> guard(lock_);
    reserved_ -= WholeBlocks(size, block_);
}

void TSpaceReservation::KeepBack(int64_t bytes, int64_t blockSize) {
    std::lock_guard<std::mutex> guard(lock_);
    block_ = std::max<int64_t>(1, blockSize);
    keptBack_ = WholeBlocks(std::max<int64_t>(0, bytes), block_);
}

int64_t TSpaceReservation::Reserved() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reserved_;
}

int64_t DatabaseRoomNeeded(const TDatabaseSnapshot& planned) {
    const int64_t tracks = static_cast<int64_t>(planned.Tracks.size());
    int64_t image = 0;
    try {
        image = static_cast<int64_t>(TDatabaseImageWriter(planned).Size());
    } catch (const Exception&) {
        // A row the build will refuse: the records' usual size stands in for the image.
        image = 2048 * (tracks + 1);
    }
    // A numbered name ("name (2).mp3") is a little longer, in two bytes a character.
    return image + image / 8 + 64 * tracks + 64 * 1024;
}

int64_t DriveFreeSpace(char driveLetter) {
    const int drive = DriveNumber(driveLetter);
    return drive == 0 ? -1 : DiskFree(drive);
}

int64_t DriveTotalSpace(char driveLetter) {
    const int drive = DriveNumber(driveLetter);
    return drive == 0 ? -1 : DiskSize(drive);
}

// ---- Where it is --------------------------------------------------------------------------

TPhoneCard::TPhoneCard(char drive, std::string uploadPath, TFreeSpace freeSpace)
    : drive_(drive), uploadPath_(std::move(uploadPath)), freeSpace_(std::move(freeSpace)) {
    struct stat st {};
    try {
        if (::stat(ResolvePath(DriveText() + "\\").c_str(), &st) == 0)
            device_ = static_cast<uint64_t>(st.st_dev);
    } catch (const Exception&) {
        // No such drive: never present.
    }
}

std::string TPhoneCard::DriveText() const {
    return std::string(1, drive_) + ":";
}

std::string TPhoneCard::UploadFolder() const {
    return DriveText() + uploadPath_;
}

std::string TPhoneCard::DatabaseFolder() const {
    return DriveText() + std::string(iTunesDBFolder);
}

std::string TPhoneCard::DatabaseFile() const {
    return DriveText() + std::string(iTunesDBFile);
}

bool TPhoneCard::Holds(std::string_view path) const {
    return LowerCase(ExtractFileDrive(path)) == LowerCase(DriveText());
}

bool TPhoneCard::FileThere(const std::string& cardPath) const {
    return FileExists(cardPath);
}

// ---- Whether it is there, and its room ------------------------------------------------

bool TPhoneCard::DriveThere(char letter) {
    return DirectoryExists(std::string(1, letter) + ":\\");
}

bool TPhoneCard::HoldsPhoneFolders(char letter) {
    const std::string root = std::string(1, letter) + ":";
    return DirectoryExists(root + "\\iTunes\\iTunes_Control") || DirectoryExists(root + "\\mobile");
}

int64_t TPhoneCard::Free() const {
    if (!DriveThere(drive_))
        return -1;
    // The card unmounted leaves its empty mount point, on another file system.
    if (device_ != 0) {
        struct stat st {};
        try {
            if (::stat(ResolvePath(DriveText() + "\\").c_str(), &st) != 0 ||
                static_cast<uint64_t>(st.st_dev) != device_)
                return -1;
        } catch (const Exception&) {
            return -1;
        }
    }
    return freeSpace_ ? freeSpace_(drive_) : DriveFreeSpace(drive_);
}

bool TPhoneCard::Present() const {
    return Free() >= 0;
}

int64_t TPhoneCard::Total() const {
    return DriveTotalSpace(drive_);
}

int64_t TPhoneCard::BlockSize() const {
    try {
        struct statvfs v {};
        if (statvfs(ResolvePath(DriveText() + "\\").c_str(), &v) == 0 && v.f_frsize > 0)
            return static_cast<int64_t>(v.f_frsize);
    } catch (const Exception&) {
        // Measured in bytes, then.
    }
    return 1;
}

bool TPhoneCard::ReadOnly() const {
    try {
        struct statvfs v {};
        return statvfs(ResolvePath(DriveText() + "\\").c_str(), &v) == 0 &&
               (v.f_flag & ST_RDONLY) != 0;
    } catch (const Exception&) {
        return false;
    }
}

void TPhoneCard::KeepRoomForDatabase(const TDatabaseSnapshot& planned) {
    space_.KeepBack(DatabaseRoomNeeded(planned), BlockSize());
}

bool TPhoneCard::Reserve(int64_t size) {
    return space_.Reserve(Free(), size);
}

void TPhoneCard::Release(int64_t size) {
    space_.Release(size);
}

// ---- Made ready for a run -------------------------------------------------------------------

void TPhoneCard::MakeUploadFolder() const {
    const std::string dbFolder = DatabaseFolder();
    const std::string link = TContainedRoot::OfDrive(dbFolder).FirstLink(dbFolder);
    if (!link.empty())
        throw ELinkRefused(link);
    ContainedForceDirectories(ExcludeTrailingPathDelimiter(UploadFolder()));
}

int TPhoneCard::RemoveLeftovers() const {
    int removed = 0;
    auto remove = [&](const std::string& folder,
                      const std::function<bool(const std::string&)>& isLeftover) {
        try {
            const TContainedRoot root = TContainedRoot::OfDrive(folder);
            removed += RemoveUnlockedLeftoversIn(root.OpenFolder(folder, false), isLeftover);
        } catch (const Exception&) {
            // A folder that is not there holds nothing.
        }
    };
    remove(UploadFolder(), [](const std::string& name) {
        return name.rfind(CopyTemporaryPrefix, 0) == 0 &&
               IsHexDigits(std::string_view(name).substr(CopyTemporaryPrefix.size()), 16);
    });
    remove(DatabaseFolder(),
           [](const std::string& name) { return IsReplacementName(name, "iTunesDB"); });
    return removed;
}

// ---- Names in the upload folder --------------------------------------------------------------

void TPhoneCard::TakeName(const std::string& existing) {
    names_.Claim(existing);
}

bool TPhoneCard::NameTaken(const std::string& name) const {
    return names_.IsClaimed(name);
}

std::string TPhoneCard::ClaimUploadName(const std::string& wanted) {
    return UploadFolder() + names_.Claim(CardFileName(wanted));
}

// ---- Files --------------------------------------------------------------------------------------

bool TPhoneCard::StatOnCard(const std::string& cardPath, struct stat& st,
                            std::string* entry) const {
    std::string name;
    bool missing = false;
    const TFileHandle folder =
        TContainedRoot::OfDrive(cardPath).OpenParent(cardPath, false, name, &missing, &known_);
    if (!folder.Valid() || fstatat(folder.Get(), name.c_str(), &st, 0) != 0)
        return false;
    if (entry)
        *entry = name;
    return true;
}

bool TPhoneCard::SameFileThere(const std::string& source, const std::string& cardPath) const {
    try {
        struct stat s {
        }, d{};
        if (stat(ToLinuxPath(source).c_str(), &s) != 0 || !S_ISREG(s.st_mode))
            return false;
        if (!StatOnCard(cardPath, d) || !S_ISREG(d.st_mode))
            return false;
        const auto diff = s.st_mtim.tv_sec - d.st_mtim.tv_sec;
        return s.st_size == d.st_size && diff <= 2 && diff >= -2;
    } catch (const Exception&) {
        return false;
    }
}

std::string TPhoneCard::RealPath(const std::string& cardPath) const {
    try {
        struct stat st {};
        std::string entry;
        if (StatOnCard(cardPath, st, &entry))
            return ExtractFilePath(cardPath) + entry;
    } catch (const Exception&) {
        // Named as asked.
    }
    return cardPath;
}

TPutResult TPhoneCard::PutFile(const std::string& source, const std::string& cardPath,
                               const TPutOptions& options) {
    TPutResult put;
    put.Dest = cardPath;
    TFileCopyOptions copy;
    copy.Progress = options.Progress;
    copy.Block = options.Block;
    copy.Cancel = options.Cancel;
    copy.StayOnDrive = true;
    copy.Names = &known_;
    std::string entry;
    copy.EntryName = &entry;
    if (TPlacingJournal* journal = journal_.get())
        copy.BeforePlacing = [journal](const std::string& dest, int64_t bytes,
                                       const struct timespec& modified) {
            journal->Add(dest, bytes, modified);
        };
    TFileCopyResult result = TFileCopyResult::Completed;
    bool sourceSide = false, full = false, failed = false;
    try {
        result = CopyConvertedFile(source, cardPath, copy);
    } catch (const ELinkRefused& e) {
        put.Outcome = TPutOutcome::CardFailed;
        put.LinkRefused = true;
        put.Link = e.Link;
        put.Error = e.Message();
        return put;
    } catch (const ESourceChanged& e) {
        put.Error = e.Message();
        put.SourceChanged = true;
        sourceSide = true;
    } catch (const ESourceUnreadable& e) {
        put.Error = e.Message();
        sourceSide = true;
    } catch (const EDestinationFull& e) {
        put.Error = e.Message();
        full = true;
    } catch (const Exception& e) {
        put.Error = e.Message();
        failed = true;
    }
    if (sourceSide || full || failed) {
        if (!Present() || ReadOnly())
            put.Outcome = TPutOutcome::CardFailed;
        else if (sourceSide || !FileExists(source))
            put.Outcome = TPutOutcome::SourceFault;
        else if (full)
            put.Outcome = TPutOutcome::CardFull;
        else
            put.Outcome = TPutOutcome::FileRefused;
        return put;
    }
    if (result == TFileCopyResult::Cancelled) {
        put.Outcome = TPutOutcome::Stopped;
        return put;
    }
    if (!entry.empty())
        put.Dest = ExtractFilePath(cardPath) + entry;
    // A card pulled out during the copy can leave a copy that seemed to succeed; a card
    // that is there but lacks the file has failed this one file alone. (The copy is of the
    // whole source as it was opened: a source that changed just before is not the card's
    // fault, and the caller measures the copy again.)
    if (!Present()) {
        put.Outcome = TPutOutcome::CardFailed;
    } else if (!FileExists(put.Dest)) {
        put.Outcome = ReadOnly() ? TPutOutcome::CardFailed : TPutOutcome::FileRefused;
        put.NotThere = true;
        put.Error = "the card holds no file at " + put.Dest;
    }
    return put;
}

bool TPhoneCard::DeleteFile(const std::string& cardPath) const {
    // Never every file a wildcard matches.
    if (!Holds(cardPath) || cardPath.find_first_of("*?") != std::string::npos)
        return false;
    try {
        return ContainedDeleteFile(cardPath);
    } catch (const Exception&) {
        return false;
    }
}

// ---- The database
// ---------------------------------------------------------------------------------

bool TPhoneCard::HasDatabase() const {
    return FileExists(DatabaseFile());
}

bool TPhoneCard::WriteDatabase(const TDatabaseSnapshot& snapshot,
                               const std::atomic<uint8_t>& cancel,
                               const std::function<void(TDbStep)>& said, bool keepOldAside,
                               TDatabaseWritten* written) const {
    if (!Present())
        throw ECardGone(DriveText());
    const std::string folder = DatabaseFolder();
    if (!ContainedDirectoryExists(folder))
        said(TDbStep::CreatingFolders);
    ContainedForceDirectories(ExcludeTrailingPathDelimiter(folder));
    said(TDbStep::Building);
    // Whatever the data may fail on fails here, before the card's file is touched; the
    // image is then written to it a piece at a time, never held whole.
    const TDatabaseImageWriter image(snapshot);
    said(TDbStep::Saving);
    if (cancel)
        return false;
    if (!Present())
        throw ECardGone(DriveText());
    // The damaged database the user chose to replace is kept first; when it cannot be, it is
    // not replaced.
    std::string keptAs;
    if (keepOldAside && HasDatabase())
        keptAs = KeepDatabaseAside();
    // The print of what is written, so the next update knows the card's database as its
    // writer's own.
    TContentHash hash;
    ContainedReplaceFile(DatabaseFile(), [&image, &hash](const TImagePieceSink& write) {
        image.Write([&](std::string_view piece) {
            hash.Add(piece);
            write(piece);
        });
    });
    if (written)
        *written = {{true, image.Size(), hash.Value()}, keptAs};
    return true;
}

std::string TPhoneCard::KeepDatabaseAside() const {
    const std::string db = DatabaseFile();
    const std::string first = DatabaseFolder() + std::string(DamagedDatabaseName);
    std::string aside = first;
    for (int n = 2; FileExists(aside); ++n)
        aside = first + IntToStr(n);
    const std::string linux = ResolvePath(db);
    struct stat st {};
    if (::lstat(linux.c_str(), &st) != 0)
        throw EInOutError(Format("Cannot read file \"%s\". %s", {db, std::strerror(errno)}));
    if (!S_ISREG(st.st_mode)) {
        // Nothing to copy from what is no file: it is moved out of the database's way.
        if (!RenameFile(db, aside))
            throw EInOutError(Format("Cannot rename \"%s\" to \"%s\".", {db, aside}));
        return aside;
    }
    // A copy, so the card keeps a database in its place until the new one replaces it.
    const int fd = ::open(linux.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EInOutError(Format("Cannot open file \"%s\". %s", {db, std::strerror(errno)}));
    const TScopeExit closed([fd] { ::close(fd); });
    ContainedReplaceFile(aside, [&](const std::function<void(std::string_view)>& write) {
        std::vector<char> piece(1 << 20);
        for (;;) {
            const ssize_t n = ::read(fd, piece.data(), piece.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw EInOutError(
                    Format("Cannot read file \"%s\". %s", {db, std::strerror(errno)}));
            if (n == 0)
                break;
            write({piece.data(), static_cast<size_t>(n)});
        }
    });
    return aside;
}

TScanResult TPhoneCard::ReadDatabase(TCardTables& tables, const TReaderContext& context) const {
    TCardDatabaseReader reader;
    return reader.Read(DatabaseFile(), tables, context);
}

int TPhoneCard::TracksTheListLacks(
    const std::function<bool(std::string_view)>& isListed,
    const std::function<bool(const TTrackRowSnapshot&)>& held) const {
    return LookAtDatabase(isListed, held).Lacking;
}

TCardDatabaseNow
TPhoneCard::LookAtDatabase(const std::function<bool(std::string_view)>& isListed,
                           const std::function<bool(const TTrackRowSnapshot&)>& held,
                           const TDatabasePrint* known) const {
    TCardDatabaseNow now;
    if (!HasDatabase())
        return now;
    now.Exists = true;
    try {
        // A card the list read or wrote and nobody changed since, the usual case, needs no
        // read of its tracks: a look at its bytes tells.
        if (known) {
            const TDatabaseFileCheck quick = CheckDatabaseFile(DatabaseFile());
            if (quick.Structure.Whole() &&
                *known == TDatabasePrint{true, quick.Size, quick.ContentHash}) {
                now.Scan.Size = quick.Size;
                now.Scan.ContentHash = quick.ContentHash;
                now.Scan.Structure = quick.Structure;
                return now;
            }
        }
        TReaderContext context;
        context.PhoneDrive = drive_;
        context.IsInTrackList = isListed;
        TCardTables tables;
        now.Scan = ReadDatabase(tables, context);
        now.TracksRead = tables.Rows();
        for (int r = 0; r < tables.Rows(); ++r) {
            TTrackRowSnapshot entry;
            entry.FileName = tables.View(r, TTrackColumn::FileName);
            if (isListed(entry.FileName))
                continue;
            entry.Artist = tables.View(r, TTrackColumn::Artist);
            entry.Title = tables.View(r, TTrackColumn::Title);
            entry.Size = tables.View(r, TTrackColumn::Size);
            if (!held(entry) && FileExists(entry.FileName))
                ++now.Lacking;
        }
    } catch (const Exception& e) {
        // A database that cannot be read lists none the phone could keep; replacing it is
        // asked all the same.
        now.ReadError = e.Message();
        now.Lacking = 0;
    }
    return now;
}

bool TPhoneCard::LinkToDatabase() const {
    try {
        const std::string folder = DatabaseFolder();
        return !TContainedRoot::OfDrive(folder).FirstLink(folder).empty();
    } catch (const Exception&) {
        return false;
    }
}

bool TPhoneCard::HasDatabaseFolder() const {
    return DirectoryExists(ExcludeTrailingPathDelimiter(DatabaseFolder()));
}

bool TPhoneCard::DeleteDatabaseFolder() const {
    const std::string folder = ExcludeTrailingPathDelimiter(DatabaseFolder());
    if (!DirectoryExists(folder))
        return true;
    try {
        ContainedDeleteTree(folder);
    } catch (const ELinkRefused&) {
        throw;
    } catch (const Exception&) {
    }
    return !DirectoryExists(folder);
}

// ---- What is on it
// --------------------------------------------------------------------------------

void TPhoneCard::FindMusicFiles(const std::atomic<uint8_t>& cancel,
                                const std::function<void(const std::string&)>& found,
                                const std::function<void(const std::string&)>& linkSkipped) const {
    const std::string root = DriveText() + "\\";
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
            linkSkipped(link);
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
                found(list[i]);
    }
    for (const TAudioKind kind : {TAudioKind::Mp3, TAudioKind::M4a}) {
        if (cancel)
            break;
        FindFilesByExt(root, AudioKindExtension(kind).substr(1), list);
        for (int i = 0; i < list.Count() && !cancel; ++i)
            if (onTheCard(root + list[i]))
                found(root + list[i]);
    }
}

// ---- The card's guards for the commands ---------------------------------------------------------

bool LockCard(TTrackManager& m, TFolderLock& lock) {
    const std::string drive = TPhoneCard(m.Model.PhoneDrive).DriveText();
    try {
        if (lock.TryLock(TContainedRoot::OfDrive(drive + "\\").LinuxRoot()))
            return true;
    } catch (const Exception&) {
        return true;
    }
    const std::string text = m.Messages.Fmt(MessageName::CardInUse, {drive});
    m.Log.AddLog(text);
    m.Ui().ShowWarning(text);
    return false;
}

bool FloppyGuard(TTrackManager& m) {
    const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(m.Model.PhoneDrive)));
    if (d == 0) {
        m.Ui().ShowWarning(m.Messages.Text(MessageName::NoPhoneDrive));
        return true;
    }
    if (d != 'A' && d != 'B')
        return false;
    m.Ui().ShowWarning(m.Messages.Text(MessageName::NoFloppy));
    return true;
}
