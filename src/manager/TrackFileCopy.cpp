#include "TrackFileCopy.h"

#include "Drives.h"
#include "Files.h"
#include "RtFileUtils.h"
#include "SafeFiles.h"
#include "SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Hands block the n bytes just written at offset at of the copy, read back from it while they
// are still in the processor's cache (a mapping of the copy costs as much, and the read needs
// no care of a file cut short).
void ShowCopied(int fd, int64_t at, size_t n,
                const std::function<void(const uint8_t*, size_t)>& block, char* buffer) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = pread(fd, buffer + got, n - got, off_t(at) + off_t(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += size_t(r);
    }
    block(reinterpret_cast<const uint8_t*>(buffer), got);
}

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
    // The bytes go from file to file inside the kernel, as cp copies them, never through this
    // process's memory; where the two file systems cannot, or a block fails, they are read and
    // written here, which also tells whose fault a failure is.
    bool inKernel = true;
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
            if (options.Block && got > 0)
                ShowCopied(out.Fd(), copied, got, options.Block, buffer.get());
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
            if (options.Block && got > 0)
                options.Block(reinterpret_cast<const uint8_t*>(buffer.get()), got);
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
    // A source that another program wrote to meanwhile: its copy is of no whole file.
    if (copied != size)
        throw ESourceChanged(Format("%s bytes when the copy began, %s bytes at its end",
                                    {IntToStr(size), IntToStr(copied)}));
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
