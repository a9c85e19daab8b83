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
    const int64_t tracks = static_cast<int64_t>(TrackCount(planned));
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
    // The path's drive letter against the card's, either case, with no string made: a remove
    // of many thousand tracks asks once for each.
    const char letter = DriveLetterOf(path);
    const char own = drive_ >= 'a' && drive_ <= 'z' ? static_cast<char>(drive_ - 'a' + 'A') : drive_;
    return letter != 0 && letter == own;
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
