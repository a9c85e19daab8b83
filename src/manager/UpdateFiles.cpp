// What the update's passes read of the files on the PC and on the card: whether a track is
// there already, what a killed run left, what a card file says now, how long a file plays,
// how much room the card has and who has reserved it.
#include "UpdateJob.h"

#include "BvID3v2.h"
#include "CardReadJob.h"
#include "BvReadStream.h"
#include "CodecGate.h"
#include "DatabaseInspector.h"
#include "Files.h"
#include "M4aFile.h"
#include "PlayableAudio.h"
#include "RtFileUtils.h"
#include "SafeFiles.h"
#include "ScopeExit.h"
#include "TrackFileCopy.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

bool SameFileThere(const std::string& source, const std::string& dest) {
    try {
        struct stat s {
        }, d{};
        if (stat(ToLinuxPath(source).c_str(), &s) != 0 || !S_ISREG(s.st_mode))
            return false;
        const std::string destLinux = ResolvePath(dest);
        if (stat(destLinux.c_str(), &d) != 0 || !S_ISREG(d.st_mode))
            return false;
        const auto diff = s.st_mtim.tv_sec - d.st_mtim.tv_sec;
        return s.st_size == d.st_size && diff <= 2 && diff >= -2;
    } catch (const Exception&) {
        return false;
    }
}

TCardDatabaseNow ReadCardDatabaseNow(TTrackModel& model, char drive,
                                     const std::string& uploadFolder,
                                     const std::set<std::string>& uploadNames) {
    TCardDatabaseNow now;
    now.Path = DriveText(drive) + std::string(iTunesDBFile);
    if (!FileExists(now.Path))
        return now;
    now.Exists = true;
    try {
        // A card this list read or wrote and nobody changed since, the usual case, needs
        // no read of its tracks: a look at its bytes tells.
        const TDatabaseFileCheck quick = CheckDatabaseFile(now.Path);
        if (quick.Structure.Whole() && model.ListReadFromDrive == drive &&
            model.CardDatabasePrint ==
                TTrackModel::TCardDatabasePrint{true, quick.Size, quick.ContentHash}) {
            now.Scan.Size = quick.Size;
            now.Scan.ContentHash = quick.ContentHash;
            now.Scan.Structure = quick.Structure;
            return now;
        }
    } catch (const Exception& e) {
        now.ReadError = e.Message();
        return now;
    }
    const TFileNameSet listed(TrackColumn(model.TrackListHolder, TTrackColumn::FileName));
    TReaderContext context;
    context.PhoneDrive = drive;
    context.IsInTrackList = [&listed](std::string_view p) { return listed.Contains(p); };
    TBvMultiStringHolder temp = MakeTempStringHolder();
    TPlaylistLists uids;
    try {
        TDatabaseInspector inspector;
        now.Scan = inspector.OpenPhoneDB(now.Path, temp, uids, context, false);
    } catch (const Exception& e) {
        // A database that cannot be read lists none the phone could keep; replacing it is
        // asked all the same.
        now.ReadError = e.Message();
        return now;
    }
    const TStringList& files = temp.StringsByName("FileName");
    const std::string folderKey = AnsiUpperCase(uploadFolder);
    for (int i = 0; i < files.Count(); ++i) {
        const std::string& f = files[i];
        if (listed.Contains(f) || (AnsiUpperCase(ExtractFilePath(f)) == folderKey &&
                                   uploadNames.count(AnsiUpperCase(ExtractFileName(f))) > 0))
            continue;
        if (FileExists(f))
            ++now.Lacking;
    }
    return now;
}

std::string KeepDamagedDatabaseAside(const std::string& dbPath) {
    const std::string folder = ExtractFilePath(dbPath);
    std::string aside = folder + std::string(DamagedDatabaseName);
    for (int n = 2; FileExists(aside); ++n)
        aside = folder + std::string(DamagedDatabaseName) + IntToStr(n);
    const std::string linux = ResolvePath(dbPath);
    struct stat st {};
    if (::lstat(linux.c_str(), &st) != 0)
        throw EInOutError(Format("Cannot read file \"%s\". %s", {dbPath, std::strerror(errno)}));
    if (!S_ISREG(st.st_mode)) {
        // Nothing to copy from what is no file: it is moved out of the database's way.
        if (!RenameFile(dbPath, aside))
            throw EInOutError(Format("Cannot rename \"%s\" to \"%s\".", {dbPath, aside}));
        return aside;
    }
    // A copy, so the card keeps a database in its place until the new one replaces it.
    const int fd = ::open(linux.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EInOutError(Format("Cannot open file \"%s\". %s", {dbPath, std::strerror(errno)}));
    const TScopeExit closed([fd] { ::close(fd); });
    ContainedReplaceFile(aside, [&](const std::function<void(std::string_view)>& write) {
        std::vector<char> piece(1 << 20);
        for (;;) {
            const ssize_t n = ::read(fd, piece.data(), piece.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw EInOutError(
                    Format("Cannot read file \"%s\". %s", {dbPath, std::strerror(errno)}));
            if (n == 0)
                break;
            write({piece.data(), static_cast<size_t>(n)});
        }
    });
    return aside;
}

int CardTracksTheListLacks(TTrackModel& model, char drive, const std::string& uploadFolder,
                           const std::set<std::string>& uploadNames) {
    return ReadCardDatabaseNow(model, drive, uploadFolder, uploadNames).Lacking;
}

int RemoveCardLeftovers(const std::string& uploadFolder, const std::string& dbFolder) {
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
    remove(uploadFolder, [](const std::string& name) {
        return name.rfind(CopyTemporaryPrefix, 0) == 0 &&
               IsHexDigits(std::string_view(name).substr(CopyTemporaryPrefix.size()), 16);
    });
    remove(dbFolder, [](const std::string& name) { return IsReplacementName(name, "iTunesDB"); });
    return removed;
}

int64_t CardBlockSize(char drive) {
    try {
        struct statvfs v {};
        if (statvfs(ResolvePath(DriveText(drive) + "\\").c_str(), &v) == 0 && v.f_frsize > 0)
            return static_cast<int64_t>(v.f_frsize);
    } catch (const Exception&) {
        // Measured in bytes, then.
    }
    return 1;
}

// ---- Space reservation -------------------------------------------------------

namespace {

int64_t WholeBlocks(int64_t size, int64_t block) {
    if (block <= 1 || size <= 0 || size > std::numeric_limits<int64_t>::max() - block)
        return size;
    return (size + block - 1) / block * block;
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

int64_t TSpaceReservation::Reserved() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reserved_;
}

bool ReadCardFileAgain(const std::string& cardFile, TTrackRowSnapshot& row) {
    // The same figures the row builders take when a track is added.
    auto timeText = [](int64_t seconds) {
        return IntToStr(seconds / 60) + ":" + IntToStr(seconds % 60);
    };
    try {
        if (LowerCase(ExtractFileExt(cardFile)) == ".m4a") {
            const int64_t bytes = GetSizeOfFile(cardFile);
            const TM4aFile file = CodecGate::readm4a("\"" + cardFile + "\"");
            // A file under a second long still plays: it is timed in milliseconds.
            if (file.LengthMilliseconds() <= 0)
                return false;
            row.Size = IntToStr(bytes);
            row.Time = PlayingTimeText(file.LengthMilliseconds());
            row.BitRate = IntToStr(file.RowBitrateKbps(bytes));
            return true;
        }
        const std::unique_ptr<TBvReadStream> file = OpenTagFile(cardFile);
        TBvID3v2 tag;
        tag.OpenStream(*file);
        const TBvID3FileInfo& info = tag.FileInfo();
        if (info.BitrateKbps <= 0)
            return false;
        row.Size = IntToStr(info.FileByteSize);
        row.Time = timeText(info.LengthSeconds);
        row.BitRate = IntToStr(info.BitrateKbps);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

std::string PlayingTimeText(int64_t milliseconds) {
    // Whole seconds, rounded; a track that plays at all is listed at one second at least.
    int64_t seconds = (std::max<int64_t>(0, milliseconds) + 500) / 1000;
    if (seconds == 0 && milliseconds > 0)
        seconds = 1;
    return IntToStr(seconds / 60) + ":" + IntToStr(seconds % 60);
}

int64_t PlayingTimeMs(const std::string& file) {
    try {
        if (LowerCase(ExtractFileExt(file)) == ".m4a") {
            const int64_t ms = CodecGate::gettimems("\"" + file + "\"");
            return ms > 0 ? ms : -1;
        }
        const std::unique_ptr<TBvReadStream> stream = OpenTagFile(file);
        TBvID3v2 tag;
        tag.OpenStream(*stream);
        const TBvID3FileInfo& info = tag.FileInfo();
        if (info.BitrateKbps <= 0)
            return -1;
        // Counted in frames where the frame count is known: whole seconds are too coarse
        // to tell a short encoding from a sound one.
        if (info.FrameTotal > 0 && info.SampleRateHz > 0) {
            const int64_t samples = info.LayerCode == 3         ? 384
                                    : info.LayerCode == 2       ? 1152
                                    : info.MpegVersionCode == 3 ? 1152
                                                                : 576;
            return int64_t(info.FrameTotal) * samples * 1000 / info.SampleRateHz;
        }
        return info.LengthSeconds > 0 ? int64_t(info.LengthSeconds) * 1000 : -1;
    } catch (const Exception&) {
        return -1;
    }
}

// ---- The card of the run ------------------------------------------------------------------

int64_t TUpdateJob::CardFree() const {
    if (!DirectoryExists(DriveText(PhoneDrive) + "\\"))
        return -1;
    return Runs.FreeSpace(PhoneDrive);
}

bool TUpdateJob::CardPresent() const {
    return CardFree() >= 0;
}

std::string TUpdateJob::LeftOutText(const std::string& file) const {
    if (const std::string why = SourceReadProblem(file); !why.empty())
        return Texts.Fmt("source_unreadable", {file, why});
    if (const std::string why = NoPlayableAudioReason(file); !why.empty())
        return Texts.Fmt("no_playable_audio", {file, why});
    return {};
}

void TUpdateJob::PostSkippedForSpace(const std::string& name, uint64_t serial) {
    Runs.PostLog(Texts.Fmt(MessageName::SkeepingFile, {name}));
    Runs.Post([this, serial](TTrackManager& m) {
        ++SkippedForSpace;
        const int row = m.Model.RowOfSerial(serial);
        if (row >= 0) {
            m.Model.DeleteTrack(row, 1);
            m.RefreshTrackView();
            m.RefreshDeletedList();
        }
    });
}
