// Putting a file on the card (CardFiles.h): the block copy, PutFile, and the card's journal of
// the files a run places.
#include "CardFiles.h"
#include "PhoneCard.h"

#include "Drives.h"
#include "Files.h"
#include "RtFileUtils.h"
#include "SafeFiles.h"
#include "SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <future>
#include <memory>
#include <mutex>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// ---- The block copy ---------------------------------------------------------------------

namespace {

class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }
    int Close() {
        int r = 0;
        if (fd_ >= 0)
            r = close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
    const std::string text = Format("%s %s: %s", {what, path, std::strerror(error)});
    if (error == ENOSPC || error == EDQUOT)
        throw EDestinationFull(text);
    throw EInOutError(text);
}

[[noreturn]] void FailSource(const char* what, const std::string& path, int error) {
    throw ESourceUnreadable(Format("%s %s: %s", {what, path, std::strerror(error)}));
}

// Reads the source's bytes [at, at + n) into buffer; fewer come back at its end.
size_t ReadSource(int fd, int64_t at, size_t n, char* buffer, const std::string& source) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = pread(fd, buffer + got, n - got, off_t(at) + off_t(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            FailSource("Cannot read", source, errno);
        if (r == 0)
            break;
        got += size_t(r);
    }
    return got;
}

// Shows options.Block every byte of the source in order, read from the file as the copy
// opened it while the kernel copies it: on the caller's side worker, which reads it as the
// copy goes, or else on the copying thread just behind each block, while its bytes are still
// in the processor's cache. What the side worker has not shown when the copy ends, the
// copying thread shows itself, so a machine too busy to give the side worker its turn costs
// the copy no wait. Where the copy reads the bytes here, Block sees them as read.
class TSourceShow {
public:
    TSourceShow(int fd, int64_t size, const TFileCopyOptions& options, const std::string& source)
        : fd_(fd), size_(size), options_(options), source_(source) {}
    // A copy that ends early takes the showing back, so nothing of it runs on.
    ~TSourceShow() {
        if (beside_)
            TakeBack(false);
    }
    TSourceShow(const TSourceShow&) = delete;
    TSourceShow& operator=(const TSourceShow&) = delete;

    // The kernel has copied the source up to copied.
    void Copied(int64_t copied, char* buffer) {
        if (!options_.Block || beside_)
            return;
        if (options_.Beside) {
            StartBeside();
            return;
        }
        ShowUpTo(copied, buffer);
    }
    // Bytes the copy read here, the next after those shown.
    void Read(const char* data, size_t n) {
        if (options_.Block && !beside_ && n > 0)
            Show(data, n);
    }
    // Shows what is left up to copied; how many bytes were shown comes back. Raises what
    // reading the source raised.
    int64_t Finish(int64_t copied, char* buffer) {
        if (beside_)
            TakeBack(true);
        if (options_.Block)
            ShowUpTo(copied, buffer);
        return shown_;
    }

private:
    // The side worker's part, kept alive by whichever of the two needs it longer.
    struct TBeside {
        std::mutex Lock;
        std::condition_variable Idle;
        bool Busy = false;  // the side worker reads or shows a block
        bool Taken = false; // the copying thread shows the rest
        int64_t Shown = 0;
        std::exception_ptr Error;
    };

    void Show(const char* data, size_t n) {
        options_.Block(reinterpret_cast<const uint8_t*>(data), n);
        shown_ += int64_t(n);
    }
    void ShowUpTo(int64_t copied, char* buffer) {
        while (shown_ < copied) {
            const size_t n = ReadSource(
                fd_, shown_, size_t(std::min<int64_t>(copied - shown_, FileCopyBlockSize)), buffer,
                source_);
            if (n == 0)
                break;
            Show(buffer, n);
        }
    }
    void StartBeside() {
        beside_ = std::make_shared<TBeside>();
        // Only while the copying thread has not taken the showing back does the task touch
        // the file or Block, both of which end with the copy.
        options_.Beside->Run([beside = beside_, fd = fd_, size = size_, block = &options_.Block,
                              source = source_] {
            std::unique_ptr<char[]> buffer;
            for (;;) {
                int64_t at = 0;
                {
                    std::lock_guard<std::mutex> guard(beside->Lock);
                    if (beside->Taken || beside->Error || beside->Shown >= size)
                        return;
                    beside->Busy = true;
                    at = beside->Shown;
                }
                size_t n = 0;
                std::exception_ptr error;
                try {
                    if (!buffer)
                        buffer = std::make_unique_for_overwrite<char[]>(FileCopyBlockSize);
                    n = ReadSource(fd, at, size_t(std::min<int64_t>(size - at, FileCopyBlockSize)),
                                   buffer.get(), source);
                    if (n > 0)
                        (*block)(reinterpret_cast<const uint8_t*>(buffer.get()), n);
                } catch (...) {
                    error = std::current_exception();
                }
                {
                    std::lock_guard<std::mutex> guard(beside->Lock);
                    beside->Busy = false;
                    beside->Shown += int64_t(n);
                    beside->Error = error;
                }
                beside->Idle.notify_all();
                // The end of the file: the copying thread sees how far it came.
                if (error || n == 0)
                    return;
            }
        });
    }
    // Waits for the block the side worker is at, if any, and goes on from there; raise tells
    // whether what the side worker met is raised here.
    void TakeBack(bool raise) {
        std::shared_ptr<TBeside> beside = std::move(beside_);
        std::unique_lock<std::mutex> guard(beside->Lock);
        beside->Taken = true;
        beside->Idle.wait(guard, [&] { return !beside->Busy; });
        shown_ = beside->Shown;
        if (raise && beside->Error)
            std::rethrow_exception(beside->Error);
    }

    const int fd_;
    const int64_t size_;
    const TFileCopyOptions& options_;
    const std::string& source_;
    int64_t shown_ = 0;
    std::shared_ptr<TBeside> beside_;
};

} // namespace

TFileCopyResult CopyConvertedFile(const std::string& source, const std::string& destination,
                                  const TFileCopyOptions& options) {
    if (source == destination)
        throw EInOutError("Copy error");
    const std::string linuxSource = ToLinuxPath(source);

    TFd in(open(linuxSource.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        FailSource("Cannot open", source, errno);
    struct stat sourceInfo {};
    if (fstat(in.Get(), &sourceInfo) != 0)
        FailSource("Cannot read", source, errno);
    if (S_ISDIR(sourceInfo.st_mode))
        FailSource("Cannot read", source, EISDIR);

    // The destination's folder, and the destination's name in it: a file that is there
    // under another letter case is the one the card would replace.
    TFileHandle folder;
    std::string name;
    bool known = true;
    if (options.StayOnDrive) {
        folder = TContainedRoot::OfDrive(destination)
                     .OpenParent(destination, false, name, nullptr, options.Names, &known);
    } else {
        const std::string linuxDestination = ResolvePath(destination);
        const size_t slash = linuxDestination.rfind('/');
        const std::string path =
            slash == std::string::npos ? std::string(".") : linuxDestination.substr(0, slash + 1);
        name = slash == std::string::npos ? linuxDestination : linuxDestination.substr(slash + 1);
        folder = TFileHandle(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.Valid())
            Fail("Cannot create", destination, errno);
    }
    // Two texts can name one file (letter case on the card, links, "." parts); truncating
    // the destination would then destroy the source.
    struct stat destinationInfo {};
    const bool replacing = fstatat(folder.Get(), name.c_str(), &destinationInfo,
                                   options.StayOnDrive ? AT_SYMLINK_NOFOLLOW : 0) == 0;
    if (replacing && destinationInfo.st_dev == sourceInfo.st_dev &&
        destinationInfo.st_ino == sourceInfo.st_ino)
        throw EInOutError("Copy error");
    // Another program took the name during the run: its file stays.
    if (replacing && !known)
        Fail("Cannot create", destination, EEXIST);
    if (options.Cancel && options.Cancel->load())
        return TFileCopyResult::Cancelled;

    // The bytes go to a temporary file beside the destination, renamed over it only when
    // complete: a file already there, which the card's old database may list, is never
    // truncated, and a stopped or failed copy leaves it as it was. The temporary file is
    // locked while it is written, so the clean-up of leftovers never takes a copy that runs.
    TReplacementFile out =
        TReplacementFile::Create(folder.Get(), std::string(CopyTemporaryPrefix), 0644);
    if (!out.Valid())
        Fail("Cannot create", destination, errno);
    const std::string& temporary = out.TemporaryName();

    const int64_t size = sourceInfo.st_size;
    // Never cleared first: only what is read into it is looked at.
    const auto buffer = std::make_unique_for_overwrite<char[]>(FileCopyBlockSize);
    TSourceShow show(in.Get(), size, options, source);
    // The bytes go from file to file inside the kernel, as cp copies them, never through this
    // process's memory; where the two file systems cannot, or a block fails, they are read and
    // written here, which also tells whose fault a failure is.
    bool inKernel = options.InKernel;
    int64_t copied = 0;
    for (;;) {
        size_t got = 0;
        if (inKernel) {
            const ssize_t n = sendfile(out.Fd(), in.Get(), nullptr, FileCopyBlockSize);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == ENOSPC || errno == EDQUOT))
                Fail("Cannot write", destination, errno);
            if (n < 0) {
                inKernel = false;
                continue;
            }
            got = static_cast<size_t>(n);
            if (got > 0)
                show.Copied(copied + int64_t(got), buffer.get());
        } else {
            while (got < FileCopyBlockSize) {
                ssize_t n = read(in.Get(), buffer.get() + got, FileCopyBlockSize - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    FailSource("Cannot read", source, errno);
                if (n == 0)
                    break;
                got += static_cast<size_t>(n);
            }
            show.Read(buffer.get(), got);
            for (size_t done = 0; done < got;) {
                ssize_t n = write(out.Fd(), buffer.get() + done, got - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    Fail("Cannot write", destination, errno);
                done += static_cast<size_t>(n);
            }
        }
        copied += static_cast<int64_t>(got);
        if (options.Progress) {
            // An empty source is complete at once.
            int percent = size > 0 ? static_cast<int>(Round(copied / (size / 100.0))) : 100;
            options.Progress(percent);
        }
        // A short block is the end of the file; the kernel may also stop short of a block
        // before the end, and then goes on.
        if (got == 0 || (got < FileCopyBlockSize && (!inKernel || copied >= size)))
            break;
        if (options.Cancel && options.Cancel->load() && copied < size)
            return TFileCopyResult::Cancelled;
    }
    // A source that another program wrote to meanwhile: its copy is of no whole file, and
    // what Block saw of it need not be what was copied.
    const int64_t shown = show.Finish(copied, buffer.get());
    if (copied != size)
        throw ESourceChanged(Format("%s bytes when the copy began, %s bytes at its end",
                                    {IntToStr(size), IntToStr(copied)}));
    if (options.Block && shown != copied)
        throw ESourceChanged(
            Format("%s bytes copied, %s bytes read again", {IntToStr(copied), IntToStr(shown)}));
    struct stat sourceAfter {};
    if (fstat(in.Get(), &sourceAfter) != 0)
        FailSource("Cannot read", source, errno);
    if (sourceAfter.st_mtim.tv_sec != sourceInfo.st_mtim.tv_sec ||
        sourceAfter.st_mtim.tv_nsec != sourceInfo.st_mtim.tv_nsec)
        throw ESourceChanged("of the same size, but written to");
    const struct timespec times[2] = {{0, UTIME_OMIT}, sourceInfo.st_mtim};
    if (futimens(out.Fd(), times) != 0)
        Fail("Cannot set the date of", destination, errno);
    // A file that is replaced keeps its old bytes until the new ones are on the card,
    // also across a power cut.
    if (replacing && fdatasync(out.Fd()) != 0)
        Fail("Cannot write", destination, errno);
    if (out.Close() != 0)
        Fail("Cannot write", destination, errno);
    if (options.BeforePlacing)
        options.BeforePlacing(ExtractFilePath(destination) + name, copied, sourceInfo.st_mtim);
    if (!replacing) {
        // A name that was free is taken only while it still is.
        if (renameat2(folder.Get(), temporary.c_str(), folder.Get(), name.c_str(),
                      RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS)
                Fail("Cannot create", destination, errno);
            // A file system that cannot refuse to replace gets the last look before.
            struct stat now {};
            if (fstatat(folder.Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0)
                Fail("Cannot create", destination, EEXIST);
            if (renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0)
                Fail("Cannot create", destination, errno);
        }
    } else if (renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0) {
        Fail("Cannot create", destination, errno);
    }
    out.Keep();
    if (options.Names)
        options.Names->Created(ExtractFilePath(destination), name);
    if (options.EntryName)
        *options.EntryName = name;
    return TFileCopyResult::Completed;
}

TFileCopyResult CopyTrackFile(const std::string& source, const std::string& destination,
                              const TFileCopyOptions& options, const TManagerLog& log,
                              const std::string& copiedText) {
    TFileCopyResult result = CopyConvertedFile(source, destination, options);
    if (result == TFileCopyResult::Completed)
        log.AddLog(destination + copiedText);
    return result;
}

// ---- Putting a file on the card ---------------------------------------------------------

TPutResult TPhoneCard::PutFile(const std::string& source, const std::string& cardPath,
                               const TPutOptions& options) {
    TPutResult put;
    put.Dest = cardPath;
    TFileCopyOptions copy;
    copy.Progress = options.Progress;
    copy.Block = options.Block;
    copy.Beside = options.Beside;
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

// ---- The journal of the files a run places ----------------------------------------------

namespace {

std::string DriveOf(char drive) {
    return std::string(1, drive) + ":";
}

std::string JournalPath(char drive) {
    return DriveOf(drive) + std::string(iTunesDBFolder) + std::string(PlacingJournalName);
}

// A line of the journal: size, modification time in seconds, and the path to the line's end.
std::string JournalLine(const TPlacedFile& f) {
    return IntToStr(f.Size) + " " + IntToStr(f.ModifiedSeconds) + " " + f.Path + "\n";
}

bool ParseJournalLine(const std::string& line, TPlacedFile& f) {
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos)
        return false;
    if (!TryStrToInt64(line.substr(0, first), f.Size) ||
        !TryStrToInt64(line.substr(first + 1, second - first - 1), f.ModifiedSeconds))
        return false;
    f.Path = line.substr(second + 1);
    // Only a path below the card's root, in the form the journal writes.
    return f.Size >= 0 && f.Path.size() > 1 && f.Path[0] == '\\' &&
           f.Path.find('\0') == std::string::npos;
}

void WriteAll(int fd, const std::string& text, const std::string& shown) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EInOutError(Format("Cannot write %s: %s", {shown, std::strerror(errno)}));
        done += static_cast<size_t>(n);
    }
}

TPlacedFile PlacedFileOf(const std::string& windowsPath, int64_t size, int64_t modifiedSeconds) {
    TPlacedFile f;
    f.Path = windowsPath.size() > 2 && windowsPath[1] == ':' ? windowsPath.substr(2) : windowsPath;
    f.Size = size;
    f.ModifiedSeconds = modifiedSeconds;
    return f;
}

std::string AnnouncedKey(const TPlacedFile& f) {
    return JournalLine({AnsiUpperCase(f.Path), f.Size, f.ModifiedSeconds});
}

} // namespace

void TPlacingJournal::Add(const std::string& windowsPath, int64_t size,
                          const struct timespec& modified) {
    TPlacedFile f = PlacedFileOf(windowsPath, size, static_cast<int64_t>(modified.tv_sec));
    std::shared_future<void> announced;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (announced_.count(AnnouncedKey(f)) == 0) {
            TFileHandle out = Append({f});
            Flush(out);
            added_.push_back(std::move(f));
            return;
        }
        announced = announcedFlush_;
    }
    // Named already: on the card once the announcement's flush is through.
    if (announced.valid())
        announced.get();
}

void TPlacingJournal::Announce(const std::vector<TPlacedFile>& files) {
    if (files.empty())
        return;
    std::vector<TPlacedFile> lines;
    for (const TPlacedFile& f : files)
        lines.push_back(PlacedFileOf(f.Path, f.Size, f.ModifiedSeconds));
    std::lock_guard<std::mutex> guard(lock_);
    auto out = std::make_shared<TFileHandle>(Append(lines));
    // The flush waits on the card, not on the processor: the first copies go on beside it,
    // and each waits for it only before it takes its name.
    announcedFlush_ = std::async(std::launch::async | std::launch::deferred, [this, out] {
                          Flush(*out);
                      }).share();
    added_.insert(added_.end(), lines.begin(), lines.end());
    for (const TPlacedFile& f : lines)
        announced_.insert(AnnouncedKey(f));
}

// The lines written at the journal's end, not yet flushed.
TFileHandle TPlacingJournal::Append(const std::vector<TPlacedFile>& files) const {
    const std::string journal = JournalPath(drive_);
    std::string name;
    const TFileHandle folder = TContainedRoot::OfDrive(journal).OpenParent(journal, true, name);
    TFileHandle out(::openat(folder.Get(), name.c_str(),
                             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out.Valid())
        throw EInOutError(Format("Cannot create %s: %s", {journal, std::strerror(errno)}));
    std::string text;
    for (const TPlacedFile& f : files)
        text += JournalLine(f);
    WriteAll(out.Get(), text, journal);
    return out;
}

// On the card before the files the lines name take their names there.
void TPlacingJournal::Flush(TFileHandle& out) const {
    if (::fdatasync(out.Get()) != 0 || out.Close() != 0)
        throw EInOutError(
            Format("Cannot write %s: %s", {JournalPath(drive_), std::strerror(errno)}));
}

std::vector<TPlacedFile> TPlacingJournal::Added() const {
    std::lock_guard<std::mutex> guard(lock_);
    return added_;
}

std::vector<TPlacedFile> ReadPlacingJournal(char drive) {
    std::vector<TPlacedFile> files;
    const std::string journal = JournalPath(drive);
    std::string text;
    try {
        std::string name;
        bool missing = false;
        const TFileHandle folder =
            TContainedRoot::OfDrive(journal).OpenParent(journal, false, name, &missing);
        if (missing)
            return files;
        TFileHandle in(::openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in.Valid())
            return files;
        struct stat st {};
        // A journal is a line per file of one run; anything else is not this program's.
        if (::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 64 * 1024 * 1024)
            return files;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
    } catch (const Exception&) {
        return files;
    }
    // A line cut by a kill has no line end: its file was never placed.
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        TPlacedFile f;
        if (ParseJournalLine(text.substr(start, end - start), f))
            files.push_back(std::move(f));
    }
    return files;
}

bool ClearPlacingJournal(char drive) {
    try {
        return ContainedDeleteFile(JournalPath(drive));
    } catch (const Exception&) {
        return false;
    }
}

std::vector<std::string> RemoveUnlistedPlacedFiles(char drive,
                                                   const std::vector<TPlacedFile>& placed,
                                                   const std::set<std::string>& listedUpper,
                                                   int& removed, bool& complete) {
    std::vector<std::string> unlisted;
    std::set<std::string> seen;
    // The paths judged once and for all (gone, removed or not to be looked at): a path may
    // have more than one line, as announced and as its copy was placed.
    std::set<std::string> judged;
    for (const TPlacedFile& f : placed) {
        const std::string path = DriveOf(drive) + f.Path;
        const std::string key = AnsiUpperCase(path);
        if (listedUpper.count(key) > 0)
            continue;
        if (seen.insert(key).second)
            unlisted.push_back(path);
        if (judged.count(key) > 0)
            continue;
        try {
            std::string name;
            bool missing = false;
            const TFileHandle folder =
                TContainedRoot::OfDrive(path).OpenParent(path, false, name, &missing);
            if (missing) {
                judged.insert(key);
                continue;
            }
            struct stat st {};
            if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    complete = false;
                judged.insert(key);
                continue;
            }
            // Only the file the run put there: the same size, and the same time to the two
            // seconds a FAT card keeps. Anything else came from elsewhere and stays, unless
            // another line of the path describes it.
            const int64_t apart = static_cast<int64_t>(st.st_mtim.tv_sec) - f.ModifiedSeconds;
            if (!S_ISREG(st.st_mode) || st.st_size != f.Size || apart > 2 || apart < -2)
                continue;
            judged.insert(key);
            if (::unlinkat(folder.Get(), name.c_str(), 0) == 0)
                ++removed;
            else if (errno != ENOENT)
                complete = false;
        } catch (const Exception&) {
            complete = false;
        }
    }
    return unlisted;
}

// ---- The card's side of the journal -----------------------------------------------------

std::optional<TCardListing> TPhoneCard::Listing() const {
    TCardListing listing;
    if (!HasDatabase())
        return listing;
    TReaderContext context;
    context.PhoneDrive = drive_;
    context.IsInTrackList = [](std::string_view) { return false; };
    TCardTables tables;
    try {
        // A database that did not read whole may list files the read did not reach.
        const TScanResult scan = ReadDatabase(tables, context);
        if (!scan.Completed || !scan.Structure.Whole())
            return std::nullopt;
    } catch (const Exception&) {
        return std::nullopt;
    }
    for (int r = 0; r < tables.Rows(); ++r) {
        TTrackRowSnapshot row;
        row.Artist = tables.View(r, TTrackColumn::Artist);
        row.Title = tables.View(r, TTrackColumn::Title);
        row.Album = tables.View(r, TTrackColumn::Album);
        row.Time = tables.View(r, TTrackColumn::Time);
        row.Size = tables.View(r, TTrackColumn::Size);
        row.BitRate = tables.View(r, TTrackColumn::BitRate);
        row.FileName = tables.View(r, TTrackColumn::FileName);
        std::string key = AnsiUpperCase(row.FileName);
        listing.emplace(std::move(key), std::move(row));
    }
    return listing;
}

void TPhoneCard::BeginPlacing() {
    journal_ = std::make_unique<TPlacingJournal>(drive_);
}

void TPhoneCard::AnnounceCopies(const std::vector<std::pair<std::string, std::string>>& copies) {
    if (!journal_)
        return;
    std::vector<TPlacedFile> files;
    for (const auto& [source, cardPath] : copies) {
        struct stat st {};
        try {
            if (::stat(ToLinuxPath(source).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
        } catch (const Exception&) {
            continue;
        }
        files.push_back(
            {cardPath, static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec)});
    }
    try {
        journal_->Announce(files);
    } catch (const Exception&) {
        // Each copy is named as it is placed, and fails there if it cannot be.
    }
}

std::vector<std::string> TPhoneCard::EndPlacing(const TDatabaseSnapshot* written, int& removed) {
    removed = 0;
    if (!journal_)
        return {};
    std::vector<TPlacedFile> placed = journal_->Added();
    journal_.reset();
    // The journal on the card also names what the run began to place, and what an earlier
    // run left that could not be judged then.
    if (Present())
        for (TPlacedFile& f : ReadPlacingJournal(drive_))
            placed.push_back(std::move(f));
    std::set<std::string> listed;
    bool known = true;
    if (written) {
        // Only whether the placed files are listed is asked: the names of the database's
        // other tracks (a hundred thousand of them) are not kept.
        std::set<std::string> placedKeys;
        for (const TPlacedFile& f : placed)
            placedKeys.insert(AnsiUpperCase(DriveText() + f.Path));
        const size_t tracks = TrackCount(*written);
        for (size_t r = 0; r < tracks && !placedKeys.empty(); ++r) {
            auto key = placedKeys.find(AnsiUpperCase(TrackRow(*written, r).FileName));
            if (key != placedKeys.end())
                listed.insert(placedKeys.extract(key));
        }
    } else if (Present()) {
        if (const std::optional<TCardListing> listing = Listing())
            for (const auto& [key, row] : *listing)
                listed.insert(key);
        else
            known = false;
    } else {
        known = false;
    }
    bool complete = known && Present();
    std::vector<std::string> unlisted;
    if (complete) {
        unlisted = RemoveUnlistedPlacedFiles(drive_, placed, listed, removed, complete);
    } else {
        // The card is gone or its database unreadable: the files stay for the next run to
        // judge, but none of them counts as listed.
        for (const TPlacedFile& f : placed)
            if (listed.count(AnsiUpperCase(DriveText() + f.Path)) == 0)
                unlisted.push_back(DriveText() + f.Path);
    }
    if (complete)
        ClearPlacingJournal(drive_);
    return unlisted;
}

int TPhoneCard::RemoveFilesOfUnfinishedRuns() const {
    const std::vector<TPlacedFile> placed = ReadPlacingJournal(drive_);
    if (placed.empty()) {
        // An empty journal, or one of lines cut short, names nothing to remove.
        ClearPlacingJournal(drive_);
        return 0;
    }
    // A database that cannot be read may list any of them: they stay, and so does the
    // journal, until one can be.
    const std::optional<TCardListing> listing = Listing();
    if (!listing)
        return 0;
    std::set<std::string> listed;
    for (const auto& [key, row] : *listing)
        listed.insert(key);
    int removed = 0;
    bool complete = true;
    RemoveUnlistedPlacedFiles(drive_, placed, listed, removed, complete);
    if (complete)
        ClearPlacingJournal(drive_);
    return removed;
}

int RemoveFilesOfUnfinishedRunsOnCards(const std::string& uploadPath) {
    int removed = 0;
    for (const TDriveEntry& d : GetDriveTable()) {
        if (d.Type != DRIVE_REMOVABLE)
            continue;
        try {
            const TPhoneCard card(d.Letter, uploadPath);
            if (!card.HasDatabaseFolder() && !DirectoryExists(card.UploadFolder()))
                continue;
            TFolderLock lock;
            if (!lock.TryLock(TContainedRoot::OfDrive(card.DriveText() + "\\").LinuxRoot()))
                continue;
            removed += card.RemoveLeftovers() + card.RemoveFilesOfUnfinishedRuns();
        } catch (const Exception&) {
            // A drive that cannot be looked at keeps what it has.
        }
    }
    return removed;
}
